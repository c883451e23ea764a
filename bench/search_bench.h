#pragma once

#include "server/server_client.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <random>
#include <vector>

// What the dev server's search benchmarks share: a made-up vocabulary whose
// words are drawn by rank, so some are in most rows and some in a handful; the
// kinds of search they time; and the timing and its table against a signed-in
// GET /auth/me on the same connection, the floor.

constexpr int searchVocabularySize = 20000;

// Pronounceable made-up words, the same every run.
QStringList searchVocabulary();

// Word ranks drawn with probability about 1/rank.
class ZipfWords
{
public:
    explicit ZipfWords(const QStringList &words);
    QString next(std::mt19937 &random);
    QString sentence(std::mt19937 &random, int words);

private:
    QStringList m_words;
    std::vector<double> m_cumulative;
};

struct SearchKind
{
    QString name;
    QStringList paths;
};

// The floor and the five searches: one common word, one of 1-5 %, one rare,
// two words, and two words narrowed (named narrowedName). pathOf builds a
// search's path from its query (words joined by "+") and whether it is narrowed.
QList<SearchKind> searchKinds(const QStringList &words, const QString &narrowedName,
    const std::function<QString(const QString &query, bool narrowed)> &pathOf);

// Asks every path of every kind, rounds times, and prints title and the table:
// p50 and p99 of each kind beside the floor's (the first kind), and the rows
// per answer. Answers 1 when a request fails.
int timeSearches(ApiClient &api, const QString &accessToken, const QList<SearchKind> &kinds,
    int rounds, const QString &title);
