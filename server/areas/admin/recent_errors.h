#pragma once

#include <QStringList>

#include <deque>
#include <mutex>

// The server's own recent failures, one line each ("<time> <what> <status>
// <error>"), newest last, bounded in count and bytes; the oldest go first. A
// line names a request by its method and route pattern, never its path,
// query, headers or body, and long token-like runs in an error text are
// blanked, so no id, token or code reaches the line. Kept in memory only.
class RecentErrors
{
public:
    static constexpr int maxLines = 100;
    static constexpr qsizetype maxBytes = 32 * 1024;
    static constexpr qsizetype maxLineLength = 300;

    // A request answered with a server error (5xx or an unexpected exception).
    void recordRequest(
        const QByteArray &method, const QString &routePattern, int status, const QString &error);
    // A failure outside any request (a background job).
    void recordFailure(const QString &where, const QString &error);

    QStringList lines() const;
    int count() const;

private:
    void append(QString line);

    mutable std::mutex m_mutex;
    std::deque<QString> m_lines;
    qsizetype m_bytes = 0;
};

// An error text as a line may carry it: its runs of 20 or more letters and
// digits (tokens, ids, codes in a message) replaced by "[redacted]", cut short.
QString scrubbedError(const QString &error);
