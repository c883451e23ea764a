// Spoiler markers in the composer text, how a message splits into runs, and
// how previews hide spoilers.
#include "features/chats/rich_text.h"

#include <QtTest>

namespace {

// Writes ranges as "0-1 1-2" in list order, so a row's expected text also fixes their order; an
// empty list gives "".
QString rangesText(const QList<DemoRichRange> &ranges)
{
    QStringList parts;
    for (const DemoRichRange &range : ranges)
        parts.append(QStringLiteral("%1-%2").arg(range.start).arg(range.end));
    return parts.join(QLatin1Char(' '));
}

DemoRichRange range(const QString &type, qint64 start, qint64 end)
{
    DemoRichRange made;
    made.type = type;
    made.start = start;
    made.end = end;
    return made;
}

// Runs as "plain|[spoiler k]|plain" for compact comparison.
QString runsText(const QList<RichTextRun> &runs)
{
    // The number in brackets is the run's spoiler index, which lets a row check the numbering
    // along with the split. Plain runs show their text only.
    QStringList parts;
    for (const RichTextRun &run : runs)
        parts.append(run.spoiler ? QStringLiteral("[%1 %2]").arg(run.text).arg(run.spoilerIndex) : run.text);
    return parts.join(QLatin1Char('|'));
}

} // namespace

// Covers the three steps a spoiler goes through: markers in typed text become ranges, ranges split
// the text into runs for display, and previews replace them with blocks. Display and preview treat
// faulty ranges differently, so their tables are kept apart.
class RichTextTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void prepare_data();
    void prepare();
    void runs_data();
    void runs();
    void rangeJsonForm();
    void preview_data();
    void preview();
};

void RichTextTest::prepare_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("ranges");

    QTest::newRow("no bars") << "plain text" << "plain text" << "";
    // Positions refer to the text after the bars are gone, with the end not included: "b" is at 2
    // in "a b c", which gives 2-3.
    QTest::newRow("one spoiler") << "a ||b|| c" << "a b c" << "2-3";
    QTest::newRow("only a spoiler") << "||x||" << "x" << "0-1";
    // The four bars in the middle close the first spoiler and open the second, so two touching
    // ranges come out, not one.
    QTest::newRow("back to back") << "||a||||b||" << "ab" << "0-1 1-2";
    QTest::newRow("unmatched") << "open || never closed" << "open || never closed" << "";
    // Nothing stands between the two pairs of bars, so no range is made and the bars stay in the
    // text.
    QTest::newRow("empty spoiler") << "a |||| b" << "a |||| b" << "";
    // Positions count UTF-16 units, as QString does; the emoji takes two of them.
    QTest::newRow("surrogate pair inside") << QStringLiteral("||😀||!") << QStringLiteral("😀!") << "0-2";
    // The first two bars open the spoiler and the third belongs to its text, so "|x" is hidden,
    // two units long.
    QTest::newRow("three bars") << "|||x||" << "|x" << "0-2";
}

void RichTextTest::prepare()
{
    QFETCH(QString, input);
    QFETCH(QString, text);
    QFETCH(QString, ranges);
    const PreparedMessageText prepared = prepareMessageText(input);
    QCOMPARE(prepared.text, text);
    QCOMPARE(rangesText(prepared.ranges), ranges);
    for (const DemoRichRange &made : prepared.ranges)
        QCOMPARE(made.type, QStringLiteral("spoiler"));
}

void RichTextTest::runs_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<DemoRichRange>>("ranges");
    QTest::addColumn<QString>("runs");

    const QString spoiler = QStringLiteral("spoiler");
    QTest::newRow("no ranges") << "hello" << QList<DemoRichRange>{} << "hello";
    QTest::newRow("one spoiler") << "a b c" << QList{range(spoiler, 2, 3)} << "a |[b 0]| c";
    QTest::newRow("empty range is plain") << "hello" << QList{range(spoiler, 5, 5)} << "hello";
    // A range reaching outside the text is ignored as a whole here, where the preview would clip
    // it and hide the part that fits.
    QTest::newRow("negative start is plain") << "hello" << QList{range(spoiler, -1, 2)} << "hello";
    QTest::newRow("end beyond text is plain") << "hello" << QList{range(spoiler, 1, 9)} << "hello";
    QTest::newRow("style ranges are plain") << "hello" << QList{range(QStringLiteral("style"), 0, 2)} << "hello";
    // Ranges are taken by start, not by list order, so 0-4 comes first. The overlapping 2-6 is
    // dropped entirely, which leaves "ef" plain.
    QTest::newRow("overlap: first wins") << "abcdefgh" << QList{range(spoiler, 2, 6), range(spoiler, 0, 4)} << "[abcd 0]|efgh";
    // The spoiler index follows the position in the text: "a" gets 0 although its range is second
    // in the list.
    QTest::newRow("sorted by start") << "abcdef" << QList{range(spoiler, 4, 5), range(spoiler, 0, 1)} << "[a 0]|bcd|[e 1]|f";
    QTest::newRow("empty text") << "" << QList<DemoRichRange>{} << "";
}

void RichTextTest::runs()
{
    QFETCH(QString, text);
    QFETCH(QList<DemoRichRange>, ranges);
    QFETCH(QString, runs);
    QCOMPARE(runsText(richTextRuns(text, ranges)), runs);
}

void RichTextTest::rangeJsonForm()
{
    // Compares the whole object, so style fields that are not set must be left out of the JSON.
    const QJsonObject json = prepareMessageText(QStringLiteral("||x||")).ranges.first().toJson();
    QCOMPARE(json, (QJsonObject{{QStringLiteral("type"), QStringLiteral("spoiler")},
                                {QStringLiteral("start"), 0},
                                {QStringLiteral("end"), 1}}));
    // One range can be a spoiler and carry styling too. The run takes over its weight, and gets a
    // font family although the range names none.
    DemoRichRange bold = range(QStringLiteral("spoiler"), 0, 1);
    bold.weight = QStringLiteral("bold");
    const QList<RichTextRun> runs = richTextRuns(QStringLiteral("x"), {bold});
    QVERIFY(runs.first().bold);
    QCOMPARE(runs.first().fontFamily, QStringLiteral("Comfortaa"));
}

void RichTextTest::preview_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<DemoRichRange>>("ranges");
    QTest::addColumn<QString>("preview");

    const QString spoiler = QStringLiteral("spoiler");
    // clang-format off
    QTest::newRow("no ranges") << "hello" << QList<DemoRichRange>{} << "hello";
    QTest::newRow("one spoiler") << "a b c" << QList{range(spoiler, 2, 3)} << "a ▒▒▒▒ c";
    // Fourteen hidden characters become the same four blocks as one would, so the preview does not
    // give away the length.
    QTest::newRow("length does not show") << "see the whole plot" << QList{range(spoiler, 4, 18)} << "see ▒▒▒▒";
    QTest::newRow("whole text") << "x" << QList{range(spoiler, 0, 1)} << "▒▒▒▒";
    QTest::newRow("several, out of order") << "abcdef" << QList{range(spoiler, 4, 5), range(spoiler, 0, 1)} << "▒▒▒▒bcd▒▒▒▒f";
    // Ranges that touch give one group of blocks; two groups would reveal that there are two
    // spoilers.
    QTest::newRow("back to back merge") << "ab!" << QList{range(spoiler, 0, 1), range(spoiler, 1, 2)} << "▒▒▒▒!";
    // Unlike the split into runs, the preview hides the union: 0-4 and 2-6 together cover 0-6, and
    // just "gh" remains.
    QTest::newRow("overlap hides both") << "abcdefgh" << QList{range(spoiler, 0, 4), range(spoiler, 2, 6)} << "▒▒▒▒gh";
    // The inner range ends at 3, before the outer one, and must not pull the hidden part back from
    // 5.
    QTest::newRow("nested") << "abcdef" << QList{range(spoiler, 1, 5), range(spoiler, 2, 3)} << "a▒▒▒▒f";
    // The end is cut from 9 to the text length 5, so a range that is too long still hides what it
    // covers.
    QTest::newRow("end beyond text is clipped") << "hello" << QList{range(spoiler, 1, 9)} << "h▒▒▒▒";
    QTest::newRow("negative start is clipped") << "hello" << QList{range(spoiler, -1, 2)} << "▒▒▒▒llo";
    // Nothing of the range lies inside the text, so no blocks are added at its end.
    QTest::newRow("start beyond text") << "hello" << QList{range(spoiler, 7, 9)} << "hello";
    QTest::newRow("reversed range") << "hello" << QList{range(spoiler, 3, 1)} << "hello";
    QTest::newRow("empty range") << "hello" << QList{range(spoiler, 5, 5)} << "hello";
    QTest::newRow("style range") << "hello" << QList{range(QStringLiteral("style"), 0, 2)} << "hello";
    QTest::newRow("surrogate pair inside") << QStringLiteral("😀!") << QList{range(spoiler, 0, 2)} << "▒▒▒▒!";
    // The emoji takes units 1 and 2, so a start at 2 falls between its halves. The range is
    // widened to 1, as half a pair would be left in the preview otherwise.
    QTest::newRow("start splits a pair") << QStringLiteral("a😀b") << QList{range(spoiler, 2, 3)} << "a▒▒▒▒b";
    // The end at 2 falls inside the pair and moves on to 3, which hides the whole emoji along with
    // "a".
    QTest::newRow("end splits a pair") << QStringLiteral("a😀b") << QList{range(spoiler, 0, 2)} << "▒▒▒▒b";
    QTest::newRow("empty text") << "" << QList{range(spoiler, 0, 3)} << "";
    // clang-format on
}

void RichTextTest::preview()
{
    QFETCH(QString, text);
    QFETCH(QList<DemoRichRange>, ranges);
    QFETCH(QString, preview);
    QCOMPARE(previewText(text, ranges), preview);
}

QTEST_GUILESS_MAIN(RichTextTest)
#include "tst_rich_text.moc"
