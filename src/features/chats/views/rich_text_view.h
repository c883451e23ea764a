#pragma once

#include "features/chats/rich_text.h"

#include <QList>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// One piece of a message laid out word by word: a word (with whether a space
// follows it), a whole spoiler, or a forced line break.
struct FlowPiece
{
    QString text;
    bool spaceAfter = false;
    bool lineBreak = false;
    bool spoiler = false;
    int spoilerIndex = -1;
    bool bold = false;
    QString fontFamily;

    bool operator==(const FlowPiece &) const = default;
};

// Cuts rendered runs into flow pieces: plain runs into words, newlines into
// breaks; a spoiler stays one piece so it blurs and reveals as a whole.
QList<FlowPiece> flowPieces(const QList<RichTextRun> &runs);

// The spoiler ranges of a message as QML hands them over (a list of range
// records, or of maps with the JSON keys).
QList<DemoRichRange> rangesFromQml(const QVariant &ranges);

// Message text for the views. A text with no spoiler to draw comes back as no
// pieces at all, so the view shows it as one plain paragraph.
class RichText : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // Each piece is a map with the FlowPiece fields.
    Q_INVOKABLE static QVariantList pieces(const QString &text, const QVariant &ranges);
    // The text as a one-line preview, its spoilers hidden.
    Q_INVOKABLE static QString preview(const QString &text, const QVariant &ranges);
};
