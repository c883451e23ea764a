#pragma once

#include <QSortFilterProxyModel>
#include <QVariant>
#include <QtQml/qqml.h>

// The rows of a list model whose role roleName holds value, in the list's
// order; every row while value is allValue ("all" unless set). It follows its
// source row by row: a row inserted, removed or changed there is inserted,
// removed or changed here (or left out), and a new value removes and inserts
// rows, so a view over it keeps its delegates and its place. Made in QML over
// a store's list: RecordFilterModel { sourceModel: …; roleName: "type"; value: … }.
class RecordFilterModel : public QSortFilterProxyModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString roleName READ roleName WRITE setRoleName NOTIFY filterChanged)
    Q_PROPERTY(QVariant value READ value WRITE setValue NOTIFY filterChanged)
    Q_PROPERTY(QVariant allValue READ allValue WRITE setAllValue NOTIFY filterChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit RecordFilterModel(QObject *parent = nullptr);

    QString roleName() const { return m_roleName; }
    void setRoleName(const QString &roleName);
    QVariant value() const { return m_value; }
    void setValue(const QVariant &value);
    QVariant allValue() const { return m_allValue; }
    void setAllValue(const QVariant &allValue);
    int count() const { return rowCount(); }

    void setSourceModel(QAbstractItemModel *source) override;

Q_SIGNALS:
    void filterChanged();
    void countChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    bool showsAll() const { return m_value == m_allValue; }
    // The source's number for the role named roleName; -1 when it has none.
    int roleOf(const QAbstractItemModel *source) const;
    void refilter();
    void noteCount();

    QString m_roleName;
    QVariant m_value = QStringLiteral("all");
    QVariant m_allValue = QStringLiteral("all");
    int m_role = -1;
    int m_count = 0;
};

// No installed module describes QAbstractItemModel, the root of the filter's
// bases, to QML's tooling; it is described here, without a name, so the tools
// can follow the chain.
struct ItemModelForeign
{
    Q_GADGET
    QML_FOREIGN(QAbstractItemModel)
    QML_ANONYMOUS
};
