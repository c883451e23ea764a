#pragma once

#include "core/operation.h"
#include "core/record_list_model.h"
#include "core/session.h"
#include "core/store.h"
#include "core/while_alive.h"
#include "features/forum/forum_api.h"
#include "features/forum/forum_records.h"

#include <QtQml/qqmlregistration.h>

using ForumCategoryListModel = RecordListModel<ForumCategoryItem>;
using ForumTopicListModel = RecordListModel<ForumTopicItem>;

// The forum: its categories, the topics of the chosen category and search,
// and what a user does with a topic. forumBusy keeps a new topic, a reply, a
// follow and a reaction from starting while another of them or a refresh
// runs; a report ignores it, and a refresh neither waits for it nor checks it.
// Operations report through forumNotice and never let an error escape.
class ForumStore : public VeluntStore
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Each area's store belongs to VeluntState")
    Q_PROPERTY(RecordListModelBase *forumCategories READ forumCategoriesModel CONSTANT)
    Q_PROPERTY(RecordListModelBase *forumTopics READ forumTopicsModel CONSTANT)
    Q_PROPERTY(bool forumBusy READ forumBusy NOTIFY viewChanged)
    Q_PROPERTY(QString forumNotice READ forumNotice NOTIFY viewChanged)
    Q_PROPERTY(QString forumCategory READ forumCategory NOTIFY viewChanged)

public:
    // At most this many tags go out with a new topic.
    static constexpr qsizetype maxTopicTags = 8;

    explicit ForumStore(VeluntSession &session, QObject *parent = nullptr);

    const ForumCategoryListModel &forumCategories() const { return m_forumCategories; }
    const ForumTopicListModel &forumTopics() const { return m_forumTopics; }
    bool forumBusy() const { return m_forumBusy; }
    QString forumNotice() const { return m_forumNotice; }
    QString forumCategory() const { return m_forumCategory; }

    // The categories, then the topics.
    QCoro::Task<ShowContent> fetchPrimaryContent() override;
    // No forum until the next sign-in.
    void resetToSignedOut() override;
    void showForum(QList<ForumCategoryItem> categories, QList<ForumTopicItem> topics);

    // The categories and the topics of the chosen category that hold the
    // trimmed query. A failure keeps both lists and says so.
    QCoro::Task<> refreshForum(QString query = {}, bool silent = false);
    // Chooses the category and shows all its topics: a typed search is not applied.
    QCoro::Task<> selectForumCategory(QString id);
    // What the create button says to someone signed out.
    void setForumNotice();
    // Title and body go out as typed; "all" is sent as "general".
    QCoro::Task<> createForumTopic(QString body, QString category, QStringList tags, QString title);
    QCoro::Task<> createForumPost(ForumTopicItem topic, QString body);
    QCoro::Task<> reportForumTopic(ForumTopicItem topic);
    QCoro::Task<> subscribeForumTopic(ForumTopicItem topic);
    QCoro::Task<> reactForumTopic(ForumTopicItem topic);
    // The topic's replies in the service's order; errors reach the caller.
    QCoro::Task<QList<ForumPostItem>> loadForumPosts(ForumTopicItem topic);

    // Starters for the views; each runs its operation without waiting for it.
    Q_INVOKABLE void startRefresh(const QString &query) { refreshForum(query); }
    Q_INVOKABLE void startSelectCategory(const QString &id) { selectForumCategory(id); }
    Q_INVOKABLE void startSetForumNotice() { setForumNotice(); }
    Q_INVOKABLE void startCreateTopic(
        const QString &body, const QString &category, const QString &tagsText, const QString &title)
    {
        createForumTopic(body, category, topicTags(tagsText), title);
    }
    Q_INVOKABLE void startReply(const ForumTopicItem &topic, const QString &body);
    Q_INVOKABLE void startReport(const ForumTopicItem &topic) { reportForumTopic(topic); }
    Q_INVOKABLE void startFollow(const ForumTopicItem &topic) { subscribeForumTopic(topic); }
    Q_INVOKABLE void startReact(const ForumTopicItem &topic) { reactForumTopic(topic); }

    // The tags of the comma-separated text: trimmed, blanks dropped, the
    // first maxTopicTags kept.
    static QStringList topicTags(const QString &text);

private:
    RecordListModelBase *forumCategoriesModel() { return &m_forumCategories; }
    RecordListModelBase *forumTopicsModel() { return &m_forumTopics; }
    OperationStatus forumStatus() { return { &m_forumBusy, &m_forumNotice, nullptr }; }
    // A topic action that sets no busy flag: nothing while busy, the sign-in
    // notice when signed out, else the steps with these notices.
    QCoro::Task<> runTopicAction(const QString &signInNotice, const QString &successNotice,
        const QString &failurePrefix, std::function<QCoro::Task<>()> steps);
    // Replaces the first listed topic with that id by changed(topic).
    void updateTopic(
        const QString &id, const std::function<ForumTopicItem(const ForumTopicItem &)> &changed);

    VeluntSession &m_session;
    ForumApi m_api;
    ForumCategoryListModel m_forumCategories { this };
    ForumTopicListModel m_forumTopics { this };
    bool m_forumBusy = false;
    QString m_forumNotice;
    QString m_forumCategory = QStringLiteral("all");
};
