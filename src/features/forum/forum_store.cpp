#include "features/forum/forum_store.h"

ForumStore::ForumStore(VeluntSession &session, QObject *parent)
    : VeluntStore(parent)
    , m_api(session.api())
{ }

QCoro::Task<VeluntStore::ShowContent> ForumStore::fetchPrimaryContent()
{
    const QList<ForumCategoryItem> categories
        = itemsFromApi<ForumCategoryItem>(co_await whileAlive(this, m_api.forumCategories()));
    const QList<ForumTopicItem> topics
        = itemsFromApi<ForumTopicItem>(co_await whileAlive(this, m_api.forumTopics()));
    co_return [this, categories, topics] { showForum(categories, topics); };
}

void ForumStore::resetToSignedOut()
{
    m_forumCategories.replaceAll({});
    m_forumTopics.replaceAll({});
    notifyListeners();
}

void ForumStore::showForum(QList<ForumCategoryItem> categories, QList<ForumTopicItem> topics)
{
    m_forumCategories.assign(
        std::move(categories), [](const ForumCategoryItem &category) { return category.id; });
    m_forumTopics.assign(std::move(topics), [](const ForumTopicItem &topic) { return topic.id; });
    notifyListeners();
}
