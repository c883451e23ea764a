#pragma once

#include "core/record_list_model.h"
#include "features/forum/forum_store.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

// The replies a topic sheet shows: loaded each time the sheet asks, with a
// flag while the request runs. A failed request shows as no replies; a load
// that a newer one overtook is dropped.
class ForumReplies : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ForumStore *forum READ forum WRITE setForum NOTIFY forumChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(RecordListModelBase *replies READ repliesModel CONSTANT)

public:
    using QObject::QObject;

    ForumStore *forum() const { return m_forum; }
    void setForum(ForumStore *forum);
    bool loading() const { return m_loading; }
    const RecordListModel<ForumPostItem> &replies() const { return m_replies; }

    Q_INVOKABLE void load(const ForumTopicItem &topic);

Q_SIGNALS:
    void forumChanged();
    void loadingChanged();

private:
    RecordListModelBase *repliesModel() { return &m_replies; }
    QCoro::Task<> fetch(ForumTopicItem topic, quint64 generation);
    void setLoading(bool loading);

    QPointer<ForumStore> m_forum;
    bool m_loading = false;
    quint64 m_generation = 0;
    RecordListModel<ForumPostItem> m_replies { this };
};
