// What a book search costs the dev server: 100,000 catalogue works of
// generated titles and authors (words of a Zipf-like vocabulary, so some words
// are in most titles and some in a handful) beside the shipped catalogue, then
// searches of the internet scope by one and two words, with and without a
// language, each request timed from send to the whole answer over one
// keep-alive loopback connection. Prints p50 and p99 of each kind beside the
// same of GET /auth/me on the same server and connection, the floor of a
// signed-in request, with the ratio.
#include "search_bench.h"
#include "server/server_rows.h"
#include "support/devserver_process.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <random>

namespace {

constexpr int workCount = 100000;

bool fill(const QString &dataDir, const QStringList &words)
{
    static const char *const languages[] = { "en", "ru", "fr", "de" };
    static const char *const sources[] = { "open_library", "internet_archive" };
    ZipfWords zipf(words);
    std::mt19937 random(42);
    std::uniform_int_distribution<int> titleLength(2, 7), year(1450, 1928);
    QList<QVariantList> rows;
    rows.reserve(workCount);
    for (int i = 0; i < workCount; ++i)
        rows.append({ QString::fromLatin1(sources[i % 2]), QString::fromLatin1(languages[i % 4]),
            year(random), zipf.sentence(random, 2), zipf.sentence(random, titleLength(random)) });
    const QString error = insertServerRows(dataDir,
        QStringLiteral("INSERT INTO book_catalogue (source, language, year, author, title)"
                       " VALUES (?, ?, ?, ?, ?)"),
        rows);
    if (!error.isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(error));
    return error.isEmpty();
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
    const QStringList words = searchVocabulary();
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

    const QList<SearchKind> kinds = searchKinds(
        words, QStringLiteral("two words, one language"), [](const QString &query, bool narrowed) {
            return QStringLiteral("/books/search?scope=internet&q=") + query
                + (narrowed ? QStringLiteral("&language=fr") : QString());
        });
    return timeSearches(api, user.accessToken, kinds, rounds,
        QStringLiteral(
            "Book search (internet scope) over %1 generated catalogue works on the dev server")
            .arg(workCount));
}
