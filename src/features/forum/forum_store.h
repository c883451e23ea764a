#pragma once

#include "core/record_list_model.h"
#include "core/session.h"
#include "core/store.h"
#include "core/while_alive.h"
#include "features/forum/forum_api.h"
#include "features/forum/forum_records.h"

#include <QtQml/qqmlregistration.h>

using ForumCategoryListModel = RecordListModel<ForumCategoryItem>;
using ForumTopicListModel = RecordListModel<ForumTopicItem>;

// The forum: its categories, the topics of the chosen category.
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

private:
    RecordListModelBase *forumCategoriesModel() { return &m_forumCategories; }
    RecordListModelBase *forumTopicsModel() { return &m_forumTopics; }

    ForumApi m_api;
    ForumCategoryListModel m_forumCategories { this };
    ForumTopicListModel m_forumTopics { this };
    bool m_forumBusy = false;
    QString m_forumNotice;
    QString m_forumCategory = QStringLiteral("all");
};
