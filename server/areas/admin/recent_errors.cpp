/*
 * Keeps a short in-memory log of failures. Both record methods put the time before a scrubbed
 * error and hand the line to append, the only place that changes the log. The lines and their
 * running size change together under the mutex, and readers copy under the same mutex.
 */
#include "areas/admin/recent_errors.h"

#include "storage/database.h"

#include <QRegularExpression>

void RecentErrors::recordRequest(
    const QByteArray &method, const QString &routePattern, int status, const QString &error)
{
    append(QStringLiteral("%1 %2 %3 %4 %5")
               .arg(isoTime(nowSeconds()), QString::fromLatin1(method), routePattern)
               .arg(status)
               .arg(scrubbedError(error)));
}

void RecentErrors::recordFailure(const QString &where, const QString &error)
{
    append(QStringLiteral("%1 %2 %3").arg(isoTime(nowSeconds()), where, scrubbedError(error)));
}

void RecentErrors::append(QString line)
{
    // Cutting each line first bounds the total: 100 lines of 300 come to 30000, below the 32768 of
    // maxBytes, so with these limits the line count is what drops old lines.
    line.truncate(maxLineLength);
    const std::lock_guard lock(m_mutex);
    m_bytes += line.size();
    m_lines.push_back(std::move(line));
    while (m_lines.size() > size_t(maxLines) || m_bytes > maxBytes) {
        m_bytes -= m_lines.front().size();
        m_lines.pop_front();
    }
}

QStringList RecentErrors::lines() const
{
    const std::lock_guard lock(m_mutex);
    return QStringList(m_lines.begin(), m_lines.end());
}

int RecentErrors::count() const
{
    const std::lock_guard lock(m_mutex);
    return int(m_lines.size());
}

QString scrubbedError(const QString &error)
{
    // Underscore, hyphen, plus, slash and equals sign count as token characters too, so a long
    // path without dots or spaces is blanked as well. A run of 19 stays, one of 20 goes.
    static const QRegularExpression tokenLike(QStringLiteral("[A-Za-z0-9_\\-+/=]{20,}"));
    QString scrubbed = error.left(RecentErrors::maxLineLength);
    scrubbed.replace(tokenLike, QStringLiteral("[redacted]"));
    // Folding line breaks into spaces keeps an error on one line, which the newline-joined text in
    // a bundle depends on.
    return scrubbed.simplified();
}
