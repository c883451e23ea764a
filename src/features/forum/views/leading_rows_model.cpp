/*
 * Presents the head of a source model as a list, reading data straight from the source and keeping
 * just a count of announced rows. For inserts and removals, the "about to" handler opens the
 * matching change here while the old rows still exist; the later handler adjusts m_count, closes
 * the change and lets refill() take in rows the head lacks. Moves and layout changes are passed on
 * as a reset.
 */
#include "features/forum/views/leading_rows_model.h"

#include <algorithm>
#include <utility>

void LeadingRowsModel::setSourceModel(QAbstractItemModel *source)
{
    if (source == m_source)
        return;
    // The reset opens before the old source is dropped, and the old connections go so that its
    // later signals cannot open changes against the new rows.
    beginReset();
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_source = source;
    if (source) {
        m_connections = {
            connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this,
                [this](const QModelIndex &parent, int first, int last) {
                    // A valid parent means child rows of a tree, which this flat list does not
                    // show.
                    if (!parent.isValid())
                        sourceAboutToInsert(first, last);
                }),
            connect(source, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex &parent) {
                    if (!parent.isValid())
                        sourceInserted();
                }),
            connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                [this](const QModelIndex &parent, int first, int last) {
                    if (!parent.isValid())
                        sourceAboutToRemove(first, last);
                }),
            connect(source, &QAbstractItemModel::rowsRemoved, this,
                [this](const QModelIndex &parent) {
                    if (!parent.isValid())
                        sourceRemoved();
                }),
            connect(
                source, &QAbstractItemModel::dataChanged, this, &LeadingRowsModel::sourceChanged),
            connect(source, &QAbstractItemModel::modelAboutToBeReset, this,
                &LeadingRowsModel::beginReset),
            connect(source, &QAbstractItemModel::modelReset, this, &LeadingRowsModel::endReset),
            connect(source, &QAbstractItemModel::layoutAboutToBeChanged, this,
                &LeadingRowsModel::beginReset),
            connect(source, &QAbstractItemModel::layoutChanged, this, &LeadingRowsModel::endReset),
            connect(source, &QAbstractItemModel::rowsAboutToBeMoved, this,
                &LeadingRowsModel::beginReset),
            connect(source, &QAbstractItemModel::rowsMoved, this, &LeadingRowsModel::endReset),
            // By then the pointer is already null: the head is emptied here.
            connect(source, &QObject::destroyed, this,
                [this] {
                    beginReset();
                    m_connections.clear();
                    endReset();
                    Q_EMIT sourceModelChanged();
                }),
        };
    }
    endReset();
    Q_EMIT sourceModelChanged();
}

void LeadingRowsModel::setLimit(int limit)
{
    limit = std::max(0, limit);
    if (limit == m_limit)
        return;
    beginReset();
    m_limit = limit;
    endReset();
    Q_EMIT limitChanged();
}

int LeadingRowsModel::headSize() const
{
    return m_source ? std::min(m_limit, m_source->rowCount()) : 0;
}

int LeadingRowsModel::rowCount(const QModelIndex &parent) const
{
    // The announced count, not headSize(): the source may already hold rows that views have not
    // been told of.
    return parent.isValid() ? 0 : m_count;
}

QVariant LeadingRowsModel::data(const QModelIndex &index, int role) const
{
    if (!m_source || !index.isValid() || index.row() >= m_count)
        return {};
    return m_source->data(m_source->index(index.row(), 0), role);
}

QHash<int, QByteArray> LeadingRowsModel::roleNames() const
{
    return m_source ? m_source->roleNames() : QHash<int, QByteArray>();
}

void LeadingRowsModel::sourceAboutToInsert(int first, int last)
{
    if (first >= m_count)
        return; // rows after the head: refill() takes what the head lacks
    const int inserted = last - first + 1;
    // Limit 6, full head, four rows going in at 3: 3 + 4 reaches 6, so old rows 3 to 5 leave and
    // m_count becomes 3. refill() later inserts the new 3 to 5.
    if (first + inserted >= m_limit) {
        // The new rows fill the rest of the head: what stood there goes,
        // and refill() brings the new rows in once they exist.
        beginRemoveRows({}, first, m_count - 1);
        m_count = first;
        endRemoveRows();
        Q_EMIT countChanged();
        return;
    }
    // Limit 6, full head, one row going in at 2: that is one too many, so row 5 leaves first and
    // the head stays within the limit. Afterwards first is still below m_count, a valid place to
    // insert.
    if (const int pushedOut = m_count + inserted - m_limit; pushedOut > 0) {
        beginRemoveRows({}, m_count - pushedOut, m_count - 1);
        m_count -= pushedOut;
        endRemoveRows();
    }
    beginInsertRows({}, first, last);
    m_pendingInserts = inserted;
}

void LeadingRowsModel::sourceInserted()
{
    if (m_pendingInserts > 0) {
        // Zeroed as it is read, so a later insertion after the head does not end an insert that
        // was not begun.
        m_count += std::exchange(m_pendingInserts, 0);
        endInsertRows();
        Q_EMIT countChanged();
    }
    refill();
}

void LeadingRowsModel::sourceAboutToRemove(int first, int last)
{
    if (first >= m_count)
        return;
    // With six rows shown and source rows 4 to 7 going, 4 and 5 are removed here; refill() then
    // pulls up what follows.
    const int end = std::min(last, m_count - 1);
    beginRemoveRows({}, first, end);
    m_pendingRemovals = end - first + 1;
}

void LeadingRowsModel::sourceRemoved()
{
    if (m_pendingRemovals > 0) {
        m_count -= std::exchange(m_pendingRemovals, 0);
        endRemoveRows();
        Q_EMIT countChanged();
    }
    refill();
}

void LeadingRowsModel::refill()
{
    const int wanted = headSize();
    if (wanted <= m_count)
        return;
    // Rows before m_count already match the source, so growth is an append.
    beginInsertRows({}, m_count, wanted - 1);
    m_count = wanted;
    endInsertRows();
    Q_EMIT countChanged();
}

void LeadingRowsModel::sourceChanged(
    const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    if (topLeft.parent().isValid() || topLeft.row() >= m_count)
        return;
    const int last = std::min(bottomRight.row(), m_count - 1);
    Q_EMIT dataChanged(index(topLeft.row()), index(last), roles);
}

void LeadingRowsModel::beginReset()
{
    beginResetModel();
}

void LeadingRowsModel::endReset()
{
    // Counted before endResetModel(), since views read rowCount() when that signals.
    m_count = headSize();
    endResetModel();
    Q_EMIT countChanged();
}
