/*
 * Builds a repeatable vocabulary, draws words from it by rank, turns words of chosen ranks into
 * search paths and times those paths over one client. A word's position in the list is its rank
 * throughout: ZipfWords weights words by position and searchKinds picks its queries by position,
 * so both need the same list in the same order. The lists from searchKinds go to timeSearches,
 * which divides by the figures of whichever kind comes first.
 */
#include "search_bench.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>

QStringList searchVocabulary()
{
    static const char *const syllables[] = { "ka", "lo", "mi", "ne", "ru", "sa", "ti", "vo", "ze",
        "bra", "del", "fin", "gor", "hul", "jen", "kor", "lin", "mor", "nal", "pes" };
    QStringList words;
    // The fixed seed makes the list repeat from run to run; the distributions may give other words
    // with another standard library.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> syllable(0, int(std::size(syllables)) - 1);
    std::uniform_int_distribution<int> length(2, 4);
    while (words.size() < searchVocabularySize) {
        QString word;
        for (int part = length(random); part > 0; --part)
            word += QString::fromLatin1(syllables[syllable(random)]);
        // A duplicate would give one word two ranks. Two to four of 20 syllables allow up to
        // 168,400 combinations, so the loop can reach its 20,000 distinct words.
        if (!words.contains(word))
            words.append(word);
    }
    return words;
}

ZipfWords::ZipfWords(const QStringList &words)
    : m_words(words)
{
    double total = 0;
    // Running totals of 1/rank: 1, 1.5, 1.83 and so on, so each word owns a stretch as wide as its
    // weight.
    for (int rank = 1; rank <= words.size(); ++rank)
        m_cumulative.push_back(total += 1.0 / rank);
}

QString ZipfWords::next(std::mt19937 &random)
{
    // The word list must not be empty, since back() needs at least one total.
    std::uniform_real_distribution<double> draw(0, m_cumulative.back());
    // Finds the first total not below the draw: with 1, 1.5, 1.83 a draw of 1.2 gives index 1, the
    // second word.
    const auto at = std::lower_bound(m_cumulative.begin(), m_cumulative.end(), draw(random));
    return m_words.at(int(at - m_cumulative.begin()));
}

QString ZipfWords::sentence(std::mt19937 &random, int words)
{
    QStringList picked;
    for (int i = 0; i < words; ++i)
        picked.append(next(random));
    return picked.join(QLatin1Char(' '));
}

namespace {

double percentile(QList<double> values, double share)
{
    std::sort(values.begin(), values.end());
    // Nearest rank: the median of 200 values is index 99, and p99 of 60 values is ceil(59.4) - 1 =
    // 59, the largest. The share must be above 0, or the index would be -1.
    return values.isEmpty() ? 0
                            : values.at(std::min<qsizetype>(values.size() - 1,
                                qsizetype(std::ceil(share * double(values.size()))) - 1));
}

} // namespace

// Word ranks: 1-10 are in most rows, 100-200 in a few percent, the thousands
// in a handful.
QList<SearchKind> searchKinds(const QStringList &words, const QString &narrowedName,
    const std::function<QString(const QString &query, bool narrowed)> &pathOf)
{
    // Ranks count from 1 and the list from 0. The highest rank asked for below is 5000 + 97 * 19 =
    // 6843, so the list needs at least that many words.
    const auto word = [&](int rank) { return words.at(rank - 1); };
    SearchKind floor { QStringLiteral("GET /auth/me (floor)"), {} },
        common { QStringLiteral("one common word"), {} },
        middle { QStringLiteral("one word of 1-5 %"), {} },
        rare { QStringLiteral("one rare word"), {} }, pair { QStringLiteral("two words"), {} },
        narrowed { narrowedName, {} };
    for (int i = 0; i < 20; ++i) {
        floor.paths.append(QStringLiteral("/auth/me"));
        // The ten commonest words come round twice in the 20 paths; the middle ranks run from 100
        // to 195 without repeating.
        common.paths.append(pathOf(word(1 + i % 10), false));
        middle.paths.append(pathOf(word(100 + 5 * i), false));
        rare.paths.append(pathOf(word(5000 + 97 * i), false));
        pair.paths.append(
            pathOf(QStringLiteral("%1+%2").arg(word(1 + i), word(50 + 7 * i)), false));
        narrowed.paths.append(
            pathOf(QStringLiteral("%1+%2").arg(word(2 + i), word(30 + 11 * i)), true));
    }
    // The floor has to stay first, as timeSearches takes its reference from the first kind.
    return { floor, common, middle, rare, pair, narrowed };
}

int timeSearches(ApiClient &api, const QString &accessToken, const QList<SearchKind> &kinds,
    int rounds, const QString &title)
{
    QList<QList<double>> times(kinds.size());
    QList<qint64> rows(kinds.size());
    for (int round = 0; round < rounds; ++round) {
        // Every round goes through all kinds, so a change in the machine's speed is spread over
        // them.
        for (qsizetype kind = 0; kind < kinds.size(); ++kind) {
            for (const QString &path : kinds.at(kind).paths) {
                QElapsedTimer request;
                request.start();
                const Reply reply = api.get(path, accessToken);
                times[kind].append(double(request.nsecsElapsed()) / 1e6);
                // One answer other than 200 ends the run before any table is printed.
                if (reply.status != 200) {
                    std::fprintf(stderr, "%s answered %d\n", qPrintable(path), reply.status);
                    return 1;
                }
                // An answer that is not a JSON array counts as one row.
                rows[kind] += reply.json.isArray() ? reply.array().size() : 1;
            }
        }
    }
    // Each percentile is compared with the same percentile of the floor; kinds must hold at least
    // one entry.
    const double floorP50 = percentile(times.first(), 0.5),
                 floorP99 = percentile(times.first(), 0.99);
    std::printf("%s; %d requests of each kind, one keep-alive connection; ratios against"
                " GET /auth/me\n",
        qPrintable(title), int(times.first().size()));
    std::printf("%-26s %10s %8s %10s %8s %12s\n", "request", "p50 (ms)", "ratio", "p99 (ms)",
        "ratio", "rows/answer");
    for (qsizetype kind = 0; kind < kinds.size(); ++kind) {
        const double p50 = percentile(times[kind], 0.5), p99 = percentile(times[kind], 0.99);
        std::printf("%-26s %10.2f %8.1f %10.2f %8.1f %12.0f\n", qPrintable(kinds.at(kind).name),
            p50, p50 / floorP50, p99, p99 / floorP99,
            double(rows[kind]) / double(times[kind].size()));
    }
    return 0;
}
