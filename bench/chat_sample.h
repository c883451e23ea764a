#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QString>

// The long chat the benchmarks open: the same messages on every run, as the
// server lists them, written by the benchmark's user and four others.
namespace ChatSample {

inline const QString chatId = QStringLiteral("bench-chat");
inline const QString me = QStringLiteral("u-me");

// Sentences of 1 to 40 words, every 8th with a spoiler over some of its words,
// every 10th answering an earlier one.
QJsonArray messages(int count);
// The same list as the server's compact JSON answer.
QByteArray answer(int count);

} // namespace ChatSample
