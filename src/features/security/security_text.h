#pragma once

#include <QColor>
#include <QString>

#include <optional>

// The small text and colour rules of the security and privacy panels.
namespace SecurityText {

// Trimmed, each run of white space one space; over 42 characters it becomes
// its first 39 and "...".
QString compactUserAgent(const QString &text);

// An ISO 8601 time as local "DD.MM HH:MM"; an unreadable one as its first 19
// characters; nothing as "".
QString formatSecurityTime(const std::optional<QString> &text);

// Ids of up to 12 characters whole, longer ones as first 8 + "..." + last 4.
QString shortUserId(const QString &id);

// A typed handle without blanks around it and without its leading "@"s.
QString bareHandle(const QString &handle);

// The colour scales of risk levels and event severities; a level the client
// does not know takes the palette's colour that is passed in.
QColor riskColor(const QString &level, const QColor &primary);
QColor severityColor(const QString &severity, const QColor &primary, const QColor &secondary);

// The two colours the scales share with the badges.
QColor teal();
QColor deepOrange();
QColor redAccent();

} // namespace SecurityText
