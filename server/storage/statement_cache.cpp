#include "storage/statement_cache.h"

#include "storage/database.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlResult>

#include <sqlite3.h>

struct StatementCache::Slot
{
    QString sql;
    QSqlQuery query;
    qsizetype parameters = 0;
    bool lent = false;
};

namespace {

void bind(QSqlQuery &query, const QVariantList &values)
{
    for (qsizetype i = 0; i < values.size(); ++i)
        query.bindValue(int(i), values.at(i));
}

// A statement that changes the schema, or a rollback that may undo such a
// change, leaves the kept statements prepared for a schema that is gone.
bool mayChangeSchema(const QString &sql)
{
    const QStringView text = QStringView(sql).trimmed();
    for (const QStringView verb : { u"CREATE", u"ALTER", u"DROP", u"ROLLBACK" }) {
        if (text.startsWith(verb, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

sqlite3_stmt *statementOf(const QSqlQuery &query)
{
    const QVariant handle = query.result()->handle();
    if (qstrcmp(handle.typeName(), "sqlite3_stmt*") != 0)
        return nullptr;
    return *static_cast<sqlite3_stmt *const *>(handle.constData());
}

// Resets the statement, so it holds no read snapshot, and drops its values:
// Qt binds text without copying it, so no binding may outlive its value.
void release(StatementCache::Slot &slot)
{
    slot.query.finish();
    if (sqlite3_stmt *statement = statementOf(slot.query))
        sqlite3_clear_bindings(statement);
    for (qsizetype i = 0; i < slot.parameters; ++i)
        slot.query.bindValue(int(i), QVariant());
    slot.lent = false;
}

// What a caller holds of a kept statement: every row it asks for comes from
// the statement, and letting go of the last copy gives the statement back.
class LentResult final : public QSqlResult
{
public:
    explicit LentResult(std::shared_ptr<StatementCache::Slot> slot)
        : QSqlResult(slot->query.driver())
        , m_slot(std::move(slot))
    {
        const QSqlQuery &query = m_slot->query;
        setQuery(query.lastQuery());
        setSelect(query.isSelect());
        setForwardOnly(query.isForwardOnly());
        setActive(query.isActive());
        setAt(query.at());
    }
    ~LentResult() override { release(*m_slot); }

protected:
    QVariant data(int i) override { return m_slot->query.value(i); }
    bool isNull(int i) override { return m_slot->query.isNull(i); }
    bool reset(const QString &) override { return false; }
    bool fetch(int i) override { return moved(m_slot->query.seek(i)); }
    bool fetchFirst() override
    {
        QSqlQuery &query = m_slot->query;
        return moved(query.at() == QSql::BeforeFirstRow ? query.next() : query.first());
    }
    bool fetchLast() override { return moved(m_slot->query.last()); }
    bool fetchNext() override { return moved(m_slot->query.next()); }
    bool fetchPrevious() override { return moved(m_slot->query.previous()); }
    int size() override { return m_slot->query.size(); }
    int numRowsAffected() override { return m_slot->query.numRowsAffected(); }
    QSqlRecord record() const override { return m_slot->query.record(); }
    QVariant lastInsertId() const override { return m_slot->query.lastInsertId(); }
    QVariant handle() const override { return m_slot->query.result()->handle(); }
    void detachFromResultSet() override { m_slot->query.finish(); }

private:
    bool moved(bool found)
    {
        setAt(m_slot->query.at());
        return found;
    }

    std::shared_ptr<StatementCache::Slot> m_slot;
};

} // namespace

StatementCache::StatementCache(qsizetype capacity)
    : m_capacity(capacity)
{ }

StatementCache::~StatementCache() = default;

QSqlQuery StatementCache::run(
    const QString &sql, const QVariantList &values, const std::function<QSqlDatabase()> &connection)
{
    if (mayChangeSchema(sql)) {
        QSqlQuery answer = lend(prepare(sql, values.size(), connection()), values);
        forgetAll();
        return answer;
    }
    const auto found = m_bySql.constFind(sql);
    if (found != m_bySql.cend()) {
        const std::shared_ptr<Slot> slot = **found;
        // A text whose rows a caller still reads, or a count of values its
        // statement does not take, runs on a statement of its own.
        if (!slot->lent && slot->parameters == values.size()) {
            m_order.splice(m_order.begin(), m_order, *found);
            return lend(slot, values);
        }
    }
    const std::shared_ptr<Slot> slot = prepare(sql, values.size(), connection());
    QSqlQuery answer = lend(slot, values);
    if (found == m_bySql.cend())
        keep(slot);
    return answer;
}

QSqlQuery StatementCache::lend(const std::shared_ptr<Slot> &slot, const QVariantList &values)
{
    bind(slot->query, values);
    slot->lent = true;
    if (!slot->query.exec()) {
        const std::string error = slot->query.lastError().text().toStdString();
        release(*slot);
        throw DatabaseError(error);
    }
    return QSqlQuery(new LentResult(slot));
}

std::shared_ptr<StatementCache::Slot> StatementCache::prepare(
    const QString &sql, qsizetype parameters, const QSqlDatabase &connection)
{
    auto slot = std::make_shared<Slot>();
    slot->sql = sql;
    slot->query = QSqlQuery(connection);
    // Every reader walks its rows once, front to back; Qt then keeps only the
    // current row instead of every row read so far.
    slot->query.setForwardOnly(true);
    slot->parameters = parameters;
    if (!slot->query.prepare(sql))
        throw DatabaseError(slot->query.lastError().text().toStdString());
    return slot;
}

void StatementCache::forgetAll()
{
    // A lent statement dropped here stays its caller's until let go.
    m_bySql.clear();
    m_order.clear();
}

void StatementCache::keep(std::shared_ptr<Slot> slot)
{
    const QString sql = slot->sql;
    m_order.push_front(std::move(slot));
    m_bySql.insert(sql, m_order.begin());
    while (qsizetype(m_order.size()) > m_capacity) {
        // A lent statement dropped here lives on until its caller lets go.
        m_bySql.remove(m_order.back()->sql);
        m_order.pop_back();
    }
}
