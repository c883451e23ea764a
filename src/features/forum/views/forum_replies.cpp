/*
 * Fills the reply list through the store, numbering the requests so that a late answer to an
 * earlier one changes nothing.
 */
#include "features/forum/views/forum_replies.h"

void ForumReplies::setForum(ForumStore *forum)
{
    if (forum == m_forum)
        return;
    m_forum = forum;
    Q_EMIT forumChanged();
}

void ForumReplies::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

void ForumReplies::load(const ForumTopicItem &topic)
{
    m_replies.replaceAll({});
    if (!m_forum) {
        setLoading(false);
        return;
    }
    setLoading(true);
    fetch(topic, ++m_generation);
}

QCoro::Task<> ForumReplies::fetch(ForumTopicItem topic, quint64 generation)
{
    QList<ForumPostItem> posts;
    try {
        posts = co_await whileAlive(this, m_forum->loadForumPosts(topic));
    } catch (const std::exception &) {
        // The sheet says there are no replies; the store's notice is left alone.
    }
    // Opening a second topic makes m_generation 2, so the first answer, with generation 1, leaves
    // the list and the loading flag to the second.
    if (generation != m_generation)
        co_return;
    m_replies.replaceAll(std::move(posts));
    setLoading(false);
}
