/*
 * Filters a source model down to rows whose named role equals a value. The role's number is looked
 * up when the source or role name changes and kept in m_role, so filtering a row needs no name
 * search. Setters ignore an unchanged value; otherwise they refilter, and row signals lead to
 * noteCount.
 */
#include "core/record_filter_model.h"

RecordFilterModel::RecordFilterModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    // These are the proxy's own signals, so the count follows rows that passed the filter, not
    // source rows.
    for (const auto rowsChanged :
        { &QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved }) {
        connect(this, rowsChanged, this, &RecordFilterModel::noteCount);
    }
    connect(this, &QAbstractItemModel::modelReset, this, &RecordFilterModel::noteCount);
    connect(this, &QAbstractItemModel::layoutChanged, this, &RecordFilterModel::noteCount);
}

void RecordFilterModel::setRoleName(const QString &roleName)
{
    if (roleName == m_roleName)
        return;
    m_roleName = roleName;
    m_role = roleOf(sourceModel());
    refilter();
}

void RecordFilterModel::setValue(const QVariant &value)
{
    if (value == m_value)
        return;
    m_value = value;
    refilter();
}

void RecordFilterModel::setAllValue(const QVariant &allValue)
{
    if (allValue == m_allValue)
        return;
    m_allValue = allValue;
    refilter();
}

void RecordFilterModel::setSourceModel(QAbstractItemModel *source)
{
    // Known before the proxy takes the source's rows, which it filters at once.
    m_role = roleOf(source);
    QSortFilterProxyModel::setSourceModel(source);
    noteCount();
}

bool RecordFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (showsAll())
        return true;
    // An unknown role name hides every row, unless showsAll already accepted them.
    if (m_role < 0)
        return false;
    return sourceModel()->index(sourceRow, 0, sourceParent).data(m_role) == m_value;
}

int RecordFilterModel::roleOf(const QAbstractItemModel *source) const
{
    if (!source)
        return -1;
    const QByteArray name = m_roleName.toUtf8();
    const QHash<int, QByteArray> roles = source->roleNames();
    for (auto role = roles.cbegin(); role != roles.cend(); ++role) {
        if (role.value() == name)
            return role.key();
    }
    return -1;
}

void RecordFilterModel::refilter()
{
    // Removes the rows that no longer pass and inserts those that now do.
    invalidateFilter();
    Q_EMIT filterChanged();
}

void RecordFilterModel::noteCount()
{
    // One change can arrive here twice, as a reset and through setSourceModel; comparing with
    // m_count announces it once.
    const int now = rowCount();
    if (now == m_count)
        return;
    m_count = now;
    Q_EMIT countChanged();
}
