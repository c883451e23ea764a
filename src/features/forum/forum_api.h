#pragma once

#include "features/forum/forum_records.h"
#include "services/velunt_api.h"

// The forum endpoints. Holds the transport by reference: keep it alive while its
// requests run.
class ForumApi
{
public:
    explicit ForumApi(VeluntApi &api)
        : m_api(api)
    { }

    QCoro::Task<QList<VeluntForumCategory>> forumCategories();
    // A filter is sent only when given: "category" first, then "q", each
    // form-encoded (a blank as "+"); without either the path has no "?".
    QCoro::Task<QList<VeluntForumTopic>> forumTopics(
        const QString &category = {}, const QString &query = {});
    QCoro::Task<QList<VeluntForumPost>> forumPosts(QString topicId);
    QCoro::Task<VeluntForumTopic> createForumTopic(
        QString body, QString category, QString language, QStringList tags, QString title);
    QCoro::Task<VeluntForumPost> createForumPost(QString body, QString language, QString topicId);
    // The topic's count of reports.
    QCoro::Task<qint64> reportForum(QString topicId);
    // The topic's reaction counts after a "useful" reaction.
    QCoro::Task<ForumReactionCounts> reactForum(QString topicId);
    // The topic's count of followers.
    QCoro::Task<qint64> setForumSubscription(QString topicId);

private:
    VeluntApi &m_api;
};
