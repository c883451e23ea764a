/*
 * Counts whole seconds down on a repeating timer and signals each step, so bound views need no
 * clock.
 */
#include "features/account/code_cooldown.h"

#include <algorithm>

CodeCooldown::CodeCooldown(QObject *parent)
    : QObject(parent)
{
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &CodeCooldown::tick);
}

void CodeCooldown::start(qint64 seconds)
{
    // Clamped before narrowing to int: 0 becomes 1, and 100000 becomes 86400.
    m_seconds = int(std::clamp<qint64>(seconds, 1, 24 * 60 * 60));
    m_timer.start();
    Q_EMIT secondsChanged();
}

void CodeCooldown::stop()
{
    m_timer.stop();
    if (m_seconds == 0)
        return;
    m_seconds = 0;
    Q_EMIT secondsChanged();
}

void CodeCooldown::tick()
{
    if (m_seconds > 1) {
        --m_seconds;
        Q_EMIT secondsChanged();
        return;
    }
    stop();
}
