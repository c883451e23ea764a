#pragma once

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

// The first `limit` rows of a list model, for a view that shows only the head
// of a long list: the list's inserts, removals and changes within the head
// reach the view as the same (a row pushed out below is removed, one pulled
// in is inserted), so the view never makes more than `limit` delegates nor
// rebuilds them for a change further down.
class LeadingRowsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QAbstractItemModel *sourceModel READ sourceModel WRITE setSourceModel NOTIFY
            sourceModelChanged)
    Q_PROPERTY(int limit READ limit WRITE setLimit NOTIFY limitChanged)
    Q_PROPERTY(int count READ rowCountProperty NOTIFY countChanged)

public:
    using QAbstractListModel::QAbstractListModel;

    QAbstractItemModel *sourceModel() const { return m_source; }
    void setSourceModel(QAbstractItemModel *source);
    int limit() const { return m_limit; }
    void setLimit(int limit);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void sourceModelChanged();
    void limitChanged();
    void countChanged();

private:
    int rowCountProperty() const { return m_count; }
    int headSize() const;
    // Passed on from the source's "about to" signals, while it still has its
    // old rows, so each step leaves this model consistent with the source.
    void sourceAboutToInsert(int first, int last);
    void sourceInserted();
    void sourceAboutToRemove(int first, int last);
    void sourceRemoved();
    void sourceChanged(
        const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles);
    // Brings the head up to the rows the source has now, from the end.
    void refill();
    void beginReset();
    void endReset();

    QPointer<QAbstractItemModel> m_source;
    QList<QMetaObject::Connection> m_connections;
    int m_limit = 6;
    // The rows this model has announced; the source may be ahead of it while
    // one of its changes is passed on.
    int m_count = 0;
    int m_pendingInserts = 0;
    int m_pendingRemovals = 0;
};
