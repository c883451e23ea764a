#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// The order in which a JSON text names the members of each of its objects.
// QJsonObject keeps its keys sorted, so a map whose order means something (the
// service lists counts busiest first, say) is read in this order instead.
//
// A view of one value of the text: keys() for an object, member() and
// element() to walk down. A value the text does not have, or one that is not
// an object or array, gives an empty view. Text that is not JSON gives an
// empty view, never an error: the values themselves come from QJsonDocument.
class JsonKeyOrder
{
public:
    JsonKeyOrder() = default;

    static JsonKeyOrder read(const QByteArray &utf8);

    // The object's keys in the order of the text, each once (where the text
    // names a key twice, the first place counts).
    QStringList keys() const;
    JsonKeyOrder member(const QString &key) const;
    JsonKeyOrder element(qsizetype index) const;

private:
    struct Node
    {
        QStringList keys;
        // For objects: the node of each member (-1 for a scalar); for arrays
        // the same by position.
        QHash<QString, qsizetype> members;
        QList<qsizetype> elements;
    };
    class Reader;

    JsonKeyOrder(std::shared_ptr<const QList<Node>> nodes, qsizetype index)
        : m_nodes(std::move(nodes))
        , m_index(index)
    { }
    const Node *node() const;

    std::shared_ptr<const QList<Node>> m_nodes;
    qsizetype m_index = -1;
};

// An answer object together with the key order of its text.
struct OrderedJsonObject
{
    QJsonObject object;
    JsonKeyOrder order;
};
