#pragma once

#include <QString>
#include <QStringList>

// Which new topics wait for an administrator before others see them. A topic
// is held ("review") when
//  - its title or body has a link (a word starting "http://", "https://" or
//    "www.") and its author has no published topic yet, so a new account
//    cannot open with a link; or
//  - its title, body or a tag holds a word of heldWords(), whatever the case.
// Every other topic is published ("ready") at once. A held topic shows only
// to its author until an administrator approves it.
namespace ForumModeration {

struct TopicText
{
    QString title;
    QString body;
    QStringList tags;
};

// The words that hold a topic, in lower case.
const QStringList &heldWords();

bool hasLink(const QString &text);
bool needsReview(const TopicText &topic, bool authorHasPublishedTopic);

} // namespace ForumModeration
