// What a forum search costs the dev server: 100,000 topics of generated text
// (words of a Zipf-like vocabulary, so some words are in most topics and some
// in a handful), then searches of one and two words, with and without a
// category, each request timed from send to the whole answer over one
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

constexpr int topicCount = 100000;

bool fill(const QString &dataDir, const QString &authorId, const QStringList &words)
{
    static const char *const categories[] = { "general", "help", "books", "exchange" };
    ZipfWords zipf(words);
    std::mt19937 random(42);
    std::uniform_int_distribution<int> titleLength(3, 8), bodyLength(20, 80), tagCount(0, 3);
    QList<QVariantList> rows;
    rows.reserve(topicCount);
    for (int i = 0; i < topicCount; ++i) {
        QStringList tags;
        for (int tag = tagCount(random); tag > 0; --tag)
            tags.append(QLatin1Char('"') + zipf.next(random) + QLatin1Char('"'));
        rows.append({ QStringLiteral("bench-%1").arg(i), authorId,
            QString::fromLatin1(categories[i % 4]), zipf.sentence(random, titleLength(random)),
            zipf.sentence(random, bodyLength(random)),
            QString(QLatin1Char('[') + tags.join(QLatin1Char(',')) + QLatin1Char(']')),
            i % 997 == 0 ? 1 : 0, 1700000000 + i });
    }
    const QString error = insertServerRows(dataDir,
        QStringLiteral("INSERT INTO forum_topics (id, author_id, category, title, body, tags,"
                       " language, pinned, created_at) VALUES (?, ?, ?, ?, ?, ?, 'und', ?, ?)"),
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
    const TestAccount user = api.registerAccount(QStringLiteral("bench@forum.test"));
    server.stop();
    const QStringList words = searchVocabulary();
    QElapsedTimer clock;
    clock.start();
    if (user.id.isEmpty() || !fill(server.dataDir(), user.id, words)) {
        std::fprintf(stderr, "could not fill the forum\n");
        return 1;
    }
    std::fprintf(stderr, "stored and indexed %d topics in %.1f s\n", topicCount,
        double(clock.elapsed()) / 1e3);
    if (!server.start())
        return 1;

    const QList<SearchKind> kinds = searchKinds(
        words, QStringLiteral("two words, one category"), [](const QString &query, bool narrowed) {
            return narrowed ? QStringLiteral("/forum/topics?category=books&q=") + query
                            : QStringLiteral("/forum/topics?q=") + query;
        });
    return timeSearches(api, user.accessToken, kinds, rounds,
        QStringLiteral("Forum search over %1 topics on the dev server").arg(topicCount));
}
