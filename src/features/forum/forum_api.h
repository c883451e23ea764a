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
    QCoro::Task<QList<VeluntForumTopic>> forumTopics(
        const QString &category = {}, const QString &query = {});

private:
    VeluntApi &m_api;
};
