// What a book search costs the dev server: 100,000 catalogue works of
// generated titles and authors (words of a Zipf-like vocabulary, so some words
// are in most titles and some in a handful) beside the shipped catalogue, then
// searches of the internet scope by one and two words, with and without a
// language, each request timed from send to the whole answer over one
// keep-alive loopback connection. Prints p50 and p99 of each kind beside the
// same of GET /auth/me on the same server and connection, the floor of a
// signed-in request, with the ratio.
#include "median.h"
#include "server/server_client.h"
#include "support/devserver_process.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr int workCount = 100000;
constexpr int vocabularySize = 20000;

// Pronounceable made-up words, the same every run.
QStringList vocabulary()
{
    static const char *const syllables[] = { "ka", "lo", "mi", "ne", "ru", "sa", "ti", "vo", "ze",
        "bra", "del", "fin", "gor", "hul", "jen", "kor", "lin", "mor", "nal", "pes" };
    QStringList words;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> syllable(0, int(std::size(syllables)) - 1);
    std::uniform_int_distribution<int> length(2, 4);
    while (words.size() < vocabularySize) {
        QString word;
        for (int part = length(random); part > 0; --part)
            word += QString::fromLatin1(syllables[syllable(random)]);
        if (!words.contains(word))
            words.append(word);
    }
    return words;
}

// Word ranks drawn with probability about 1/rank.
class ZipfWords
{
public:
    explicit ZipfWords(const QStringList &words)
        : m_words(words)
    {
        double total = 0;
        for (int rank = 1; rank <= words.size(); ++rank)
            m_cumulative.push_back(total += 1.0 / rank);
    }
    QString next(std::mt19937 &random)
    {
        std::uniform_real_distribution<double> draw(0, m_cumulative.back());
        const auto at = std::lower_bound(m_cumulative.begin(), m_cumulative.end(), draw(random));
        return m_words.at(int(at - m_cumulative.begin()));
    }
    QString sentence(std::mt19937 &random, int words)
    {
        QStringList picked;
        for (int i = 0; i < words; ++i)
            picked.append(next(random));
        return picked.join(QLatin1Char(' '));
    }

private:
    QStringList m_words;
    std::vector<double> m_cumulative;
};

bool fill(const QString &dataDir, const QStringList &words)
{
    const QString name = QStringLiteral("bench-fill");
    bool filled = false;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        database.setDatabaseName(dataDir + QStringLiteral("/velunt-devserver.sqlite"));
        if (!database.open())
            return false;
        QSqlQuery query(database);
        database.transaction();
        query.prepare(QStringLiteral("INSERT INTO book_catalogue (source, language, year, author,"
                                     " title) VALUES (?, ?, ?, ?, ?)"));
        static const char *const languages[] = { "en", "ru", "fr", "de" };
        static const char *const sources[] = { "open_library", "internet_archive" };
        ZipfWords zipf(words);
        std::mt19937 random(42);
        std::uniform_int_distribution<int> titleLength(2, 7), year(1450, 1928);
        for (int i = 0; i < workCount; ++i) {
            query.addBindValue(QString::fromLatin1(sources[i % 2]));
            query.addBindValue(QString::fromLatin1(languages[i % 4]));
            query.addBindValue(year(random));
            query.addBindValue(zipf.sentence(random, 2));
            query.addBindValue(zipf.sentence(random, titleLength(random)));
            if (!query.exec()) {
                std::fprintf(stderr, "%s\n", qPrintable(query.lastError().text()));
                return false;
            }
        }
        filled = database.commit();
    }
    QSqlDatabase::removeDatabase(name);
    return filled;
}

struct Kind
{
    QString name;
    QStringList paths;
};

double percentile(QList<double> values, double share)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0
                            : values.at(std::min<qsizetype>(values.size() - 1,
                                qsizetype(std::ceil(share * double(values.size()))) - 1));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 5;
    DevServerProcess server;
    ApiClient api;
    if (!server.start())
        return 1;
    api.setBaseUrl(server.baseUrl());
    const TestAccount user = api.registerAccount(QStringLiteral("bench@books.test"));
    server.stop();
    const QStringList words = vocabulary();
    QElapsedTimer clock;
    clock.start();
    if (user.id.isEmpty() || !fill(server.dataDir(), words)) {
        std::fprintf(stderr, "could not fill the catalogue\n");
        return 1;
    }
    std::fprintf(stderr, "stored and indexed %d works in %.1f s\n", workCount,
        double(clock.elapsed()) / 1e3);
    if (!server.start())
        return 1;

    // Word ranks: 1-10 are in most titles, 100-200 in a few percent, the
    // thousands in a handful.
    const auto word = [&](int rank) { return words.at(rank - 1); };
    const QString search = QStringLiteral("/books/search?scope=internet&q=");
    Kind common { QStringLiteral("one common word"), {} },
        middle { QStringLiteral("one word of 1-5 %"), {} },
        rare { QStringLiteral("one rare word"), {} }, pair { QStringLiteral("two words"), {} },
        inLanguage { QStringLiteral("two words, one language"), {} },
        floor { QStringLiteral("GET /auth/me (floor)"), {} };
    for (int i = 0; i < 20; ++i) {
        common.paths.append(search + word(1 + i % 10));
        middle.paths.append(search + word(100 + 5 * i));
        rare.paths.append(search + word(5000 + 97 * i));
        pair.paths.append(search + QStringLiteral("%1+%2").arg(word(1 + i), word(50 + 7 * i)));
        inLanguage.paths.append(
            search + QStringLiteral("%1+%2&language=fr").arg(word(2 + i), word(30 + 11 * i)));
        floor.paths.append(QStringLiteral("/auth/me"));
    }
    const QList<Kind *> kinds { &floor, &common, &middle, &rare, &pair, &inLanguage };
    QMap<Kind *, QList<double>> times;
    QMap<Kind *, qint64> rows;
    for (int round = 0; round < rounds; ++round) {
        for (Kind *kind : kinds) {
            for (const QString &path : std::as_const(kind->paths)) {
                QElapsedTimer request;
                request.start();
                const Reply reply = api.get(path, user.accessToken);
                times[kind].append(double(request.nsecsElapsed()) / 1e6);
                if (reply.status != 200) {
                    std::fprintf(stderr, "%s answered %d\n", qPrintable(path), reply.status);
                    return 1;
                }
                rows[kind] += reply.json.isArray() ? reply.array().size() : 1;
            }
        }
    }
    const double floorP50 = percentile(times[&floor], 0.5),
                 floorP99 = percentile(times[&floor], 0.99);
    std::printf("Book search (internet scope) over %d generated catalogue works on the dev server; "
                "%d requests of each kind, one "
                "keep-alive connection; ratios against GET /auth/me\n",
        workCount, int(times[&floor].size()));
    std::printf("%-26s %10s %8s %10s %8s %12s\n", "request", "p50 (ms)", "ratio", "p99 (ms)",
        "ratio", "rows/answer");
    for (Kind *kind : kinds) {
        const double p50 = percentile(times[kind], 0.5), p99 = percentile(times[kind], 0.99);
        std::printf("%-26s %10.2f %8.1f %10.2f %8.1f %12.0f\n", qPrintable(kind->name), p50,
            p50 / floorP50, p99, p99 / floorP99, double(rows[kind]) / double(times[kind].size()));
    }
    return 0;
}
