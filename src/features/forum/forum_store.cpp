#include "features/forum/forum_store.h"

ForumStore::ForumStore(VeluntSession &session, QObject *parent)
    : VeluntStore(parent)
    , m_api(session.api())
{ }

QCoro::Task<QList<ForumCategoryItem>> ForumStore::fetchCategories()
{
    co_return itemsFromApi<ForumCategoryItem>(co_await m_api.forumCategories());
}

QCoro::Task<QList<ForumTopicItem>> ForumStore::fetchTopics()
{
    co_return itemsFromApi<ForumTopicItem>(co_await m_api.forumTopics());
}

void ForumStore::showForum(QList<ForumCategoryItem> categories, QList<ForumTopicItem> topics)
{
    m_forumCategories.assign(
        std::move(categories), [](const ForumCategoryItem &category) { return category.id; });
    m_forumTopics.assign(std::move(topics), [](const ForumTopicItem &topic) { return topic.id; });
    notifyListeners();
}
