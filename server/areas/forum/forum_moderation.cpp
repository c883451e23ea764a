/*
 * Decides whether a new topic is held, by two separate tests: links count only against an author
 * with no published topic, held words against everyone. Text is lower-cased and split into whole
 * words before comparison, so "Casino!" is held but "casinos" is not.
 */
#include "areas/forum/forum_moderation.h"

#include <QRegularExpression>

namespace ForumModeration {

namespace {

// Runs of letters and digits, the words the list is matched against.
QStringList wordsOf(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("[^\\p{L}\\p{N}]+"));
    return text.toLower().split(separators, Qt::SkipEmptyParts);
}

bool holdsHeldWord(const QString &text)
{
    const QStringList words = wordsOf(text);
    for (const QString &held : heldWords()) {
        if (words.contains(held))
            return true;
    }
    return false;
}

} // namespace

const QStringList &heldWords()
{
    static const QStringList words { QStringLiteral("casino"), QStringLiteral("viagra"),
        QStringLiteral("jackpot"), QStringLiteral("казино"), QStringLiteral("ставки") };
    return words;
}

bool hasLink(const QString &text)
{
    static const QRegularExpression link(QStringLiteral("(^|[^\\p{L}\\p{N}])(https?://|www\\.)"),
        QRegularExpression::CaseInsensitiveOption);
    return link.match(text).hasMatch();
}

bool needsReview(const TopicText &topic, bool authorHasPublishedTopic)
{
    // Tags are not searched for links, only for held words below.
    if (!authorHasPublishedTopic && (hasLink(topic.title) || hasLink(topic.body)))
        return true;
    if (holdsHeldWord(topic.title) || holdsHeldWord(topic.body))
        return true;
    for (const QString &tag : topic.tags) {
        if (holdsHeldWord(tag))
            return true;
    }
    return false;
}

} // namespace ForumModeration
