/*
 * Keeps a set of revealed spoiler indexes per message, which toggle flips and revealed looks up.
 */
#include "spoiler_reveals.h"

bool SpoilerReveals::revealed(const QString &messageId, int spoilerIndex, int) const
{
    return m_revealed.value(messageId).contains(spoilerIndex);
}

void SpoilerReveals::toggle(const QString &messageId, int spoilerIndex)
{
    QSet<int> &shown = m_revealed[messageId];
    // remove returns false for an absent index, which means the spoiler was hidden and is now
    // shown.
    if (!shown.remove(spoilerIndex))
        shown.insert(spoilerIndex);
    ++m_revision;
    Q_EMIT changed();
}
