/*
 * Counts requests per endpoint and client address, one mutex guarding the whole table.
 */
#include "engine/request_limits.h"

#include "engine/http_util.h"

#include <QDateTime>

namespace {

// Ended windows are swept out once this many are kept.
constexpr qsizetype sweepThreshold = 4096;

} // namespace

RequestLimits::RequestLimits(int perWindow)
    : m_perWindow(perWindow)
{ }

void RequestLimits::count(const QString &endpoint, const QHostAddress &client)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const std::lock_guard lock(m_mutex);
    // Done before the reference below is taken, which a removal could invalidate.
    if (m_windows.size() >= sweepThreshold)
        forgetEndedWindows(now);
    Window &window = m_windows[endpoint + QLatin1Char(' ') + client.toString()];
    // A new entry starts at 0 and so counts as ended.
    if (now - window.startedAt >= windowSeconds)
        window = { now, 0 };
    // A window begun at 1000 and full at 1042 answers 18 seconds; refused requests are not
    // counted.
    if (window.requests >= m_perWindow)
        throw retryLater(
            429, QStringLiteral("rate_limited"), window.startedAt + windowSeconds - now);
    ++window.requests;
}

void RequestLimits::forgetEndedWindows(qint64 now)
{
    m_windows.removeIf([now](QHash<QString, Window>::iterator entry) {
        return now - entry->startedAt >= windowSeconds;
    });
}
