#pragma once

#include "core/list_diff.h"
#include "services/off_thread.h"

#include <QAbstractListModel>
#include <QList>
#include <QMetaProperty>
#include <QtQml/qqmlregistration.h>

// A list that screens show, changed in place so views update only the rows that
// changed. Roles are the record's gadget properties, plus "modelData" for the
// whole record. A store owns its lists as members with itself as their parent,
// so they are found among its children.
class RecordListModelBase : public QAbstractListModel
{
    Q_OBJECT
    QML_NAMED_ELEMENT(RecordListModel)
    QML_UNCREATABLE("Lists belong to the stores")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    using QAbstractListModel::QAbstractListModel;
    int count() const { return rowCount(); }
    Q_INVOKABLE virtual QVariant get(int row) const = 0;

Q_SIGNALS:
    void countChanged();

protected:
    static constexpr int modelDataRole = Qt::UserRole;
    static QHash<int, QByteArray> rolesOf(const QMetaObject &meta);
    // The roles whose values differ between two records of one gadget type:
    // the whole record's, and each property's that changed.
    static QList<int> changedRoles(const QMetaObject &meta, const void *before, const void *after);
};

template <typename Record> class RecordListModel : public RecordListModelBase
{
public:
    using RecordListModelBase::RecordListModelBase;

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_items.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_items.size())
            return {};
        const Record &item = m_items.at(index.row());
        if (role == modelDataRole)
            return QVariant::fromValue(item);
        const int property = role - modelDataRole - 1;
        if (property < 0 || property >= Record::staticMetaObject.propertyCount())
            return {};
        return Record::staticMetaObject.property(property).readOnGadget(&item);
    }

    QHash<int, QByteArray> roleNames() const override { return rolesOf(Record::staticMetaObject); }
    QVariant get(int row) const override
    {
        return row >= 0 && row < m_items.size() ? QVariant::fromValue(m_items.at(row)) : QVariant();
    }

    const QList<Record> &items() const { return m_items; }
    // Counts changes, so work prepared against one state of the list can tell
    // whether the list still is in that state.
    quint64 revision() const { return m_revision; }
    qsizetype size() const { return m_items.size(); }
    bool isEmpty() const { return m_items.isEmpty(); }
    const Record &at(qsizetype row) const { return m_items.at(row); }

    // Starts the list over: views drop every row and build them anew. Only
    // for a list whose meaning changes as a whole; a reload uses assign.
    void replaceAll(QList<Record> items)
    {
        beginResetModel();
        ++m_revision;
        m_items = std::move(items);
        endResetModel();
        Q_EMIT countChanged();
    }

    void insert(qsizetype row, Record item)
    {
        beginInsertRows({}, int(row), int(row));
        ++m_revision;
        m_items.insert(row, std::move(item));
        endInsertRows();
        Q_EMIT countChanged();
    }

    void append(Record item) { insert(m_items.size(), std::move(item)); }

    void replace(qsizetype row, Record item)
    {
        ++m_revision;
        const QList<int> roles = changedRoles(Record::staticMetaObject, &m_items.at(row), &item);
        m_items[row] = std::move(item);
        Q_EMIT dataChanged(index(int(row)), index(int(row)), roles);
    }

    // Changes one record where it stands; views redraw only that row.
    template <typename Mutator> void update(qsizetype row, Mutator mutate)
    {
        ++m_revision;
        mutate(m_items[row]);
        Q_EMIT dataChanged(index(int(row)), index(int(row)));
    }

    void removeAt(qsizetype row)
    {
        beginRemoveRows({}, int(row), int(row));
        ++m_revision;
        m_items.removeAt(row);
        endRemoveRows();
        Q_EMIT countChanged();
    }

    // Applies the edits diffByKey(items(), after) gave, so views see rows
    // inserted, changed and removed rather than a reset; the model then holds
    // after itself (the same values, now sharing after's storage). Returns
    // the storage it held until then, for the caller to let go of where it
    // likes: freeing a long list of records takes time.
    [[nodiscard]] QList<Record> applyEdits(const QList<ListEdit> &edits, QList<Record> after)
    {
        const qsizetype countBefore = m_items.size();
        ++m_revision;
        for (const ListEdit &edit : edits) {
            const int first = int(edit.row);
            const int last = int(edit.row + edit.count - 1);
            switch (edit.kind) {
            case ListEdit::Kind::Remove:
                beginRemoveRows({}, first, last);
                m_items.remove(edit.row, edit.count);
                endRemoveRows();
                break;
            case ListEdit::Kind::Insert:
                beginInsertRows({}, first, last);
                for (qsizetype row = edit.row; row <= last; ++row)
                    m_items.insert(row, after.at(row));
                endInsertRows();
                break;
            case ListEdit::Kind::Update: {
                const QList<int> roles = changedRoles(
                    Record::staticMetaObject, &m_items.at(edit.row), &after.at(edit.row));
                m_items[edit.row] = after.at(edit.row);
                Q_EMIT dataChanged(index(first), index(last), roles);
                break;
            }
            }
        }
        Q_ASSERT(m_items == after);
        QList<Record> before = std::exchange(m_items, std::move(after));
        if (m_items.size() != countBefore)
            Q_EMIT countChanged();
        return before;
    }

    // Makes the list after, matching records by keyOf: views see the rows
    // inserted, removed and changed (and keep the rest, with their delegates
    // and the reader's place), never a reset. The old list is freed off the
    // UI thread.
    template <typename KeyOf> void assign(QList<Record> after, KeyOf keyOf)
    {
        const QList<ListEdit> edits = diffByKey(m_items, after, keyOf);
        releaseOffThread(applyEdits(edits, std::move(after)));
    }

    template <typename Predicate> void removeIf(Predicate predicate)
    {
        for (qsizetype row = m_items.size() - 1; row >= 0; --row) {
            if (predicate(m_items.at(row)))
                removeAt(row);
        }
    }

private:
    QList<Record> m_items;
    quint64 m_revision = 0;
};

// The view records of a list of service records, in order.
template <typename Item, typename Record> QList<Item> itemsFromApi(const QList<Record> &records)
{
    QList<Item> items;
    items.reserve(records.size());
    for (const Record &record : records)
        items.append(Item::fromApi(record));
    return items;
}
