#pragma once

#include <QHash>
#include <QHostAddress>
#include <QString>

#include <mutex>

// Requests per client address and endpoint in fixed one-minute windows, kept in
// memory only: a restart forgives everyone. Safe to call from any worker thread.
class RequestLimits
{
public:
    static constexpr qint64 windowSeconds = 60;
    static constexpr int defaultPerWindow = 120;

    explicit RequestLimits(int perWindow = defaultPerWindow);

    // Counts one request; past the limit refuses it with 429 {"code": "rate_limited",
    // "retry_after_seconds": ...} until the client's window ends.
    void count(const QString &endpoint, const QHostAddress &client);

private:
    struct Window
    {
        qint64 startedAt = 0;
        int requests = 0;
    };

    void forgetEndedWindows(qint64 now);

    int m_perWindow;
    std::mutex m_mutex;
    QHash<QString, Window> m_windows;
};
