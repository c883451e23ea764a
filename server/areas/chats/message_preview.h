#pragma once

#include <QJsonArray>
#include <QString>

// The start of a message text as chat lists and notifications show it: the
// first previewLength code units, with every stretch under a "spoiler" range
// replaced by "▒▒▒▒" first, so a preview never gives a spoiler away.
QString messagePreview(const QString &plainText, const QJsonArray &richRanges);
