// Categories and topics: listing, full-text search, new topics and moderation.
#include "areas/forum/forum.h"

#include "areas/forum/forum_moderation.h"
#include "areas/forum/forum_rows.h"
#include "engine/http_util.h"
#include "engine/secrets.h"
#include "storage/database.h"

#include <QJsonDocument>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Words beyond this many are ignored, not refused.
constexpr qsizetype maxQueryWords = 16;

// The query as an FTS5 expression: each word a quoted prefix, all of them
// required. Quoting keeps the user's text from being read as FTS syntax;
// pieces without a letter or digit hold nothing to match and are left out.
QString matchExpression(const QString &query)
{
    // The query say "hi" -- gives "say"* """hi"""* and the dashes are dropped. FTS5 reads the
    // space between two terms as AND.
    QStringList terms;
    for (QString word :
        query.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        if (std::none_of(word.cbegin(), word.cend(), [](QChar c) { return c.isLetterOrNumber(); }))
            continue;
        // Inside an FTS5 string a quote is written as two, so a quote in the word cannot end the
        // term early.
        word.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        terms.append(QLatin1Char('"') + word + QStringLiteral("\"*"));
        // Only kept terms count toward the limit, so pieces of bare punctuation do not use it up.
        if (terms.size() == maxQueryWords)
            break;
    }
    return terms.join(QLatin1Char(' '));
}

QString jsonText(const QJsonArray &array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QString jsonText(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

Forum::Forum(const Database &database)
    : m_database(database)
{ }

const QStringList &Forum::reactionKinds()
{
    static const QStringList kinds { QStringLiteral("useful"), QStringLiteral("like"),
        QStringLiteral("thanks"), QStringLiteral("funny") };
    return kinds;
}

const QStringList &Forum::moderationStatuses()
{
    static const QStringList statuses { QStringLiteral("ready"), QStringLiteral("review"),
        QStringLiteral("hidden") };
    return statuses;
}

// Title languages are stored together as one compact JSON text. Repeating the call with another
// title or position for the same id changes nothing.
void Forum::addCategoryIfMissing(const QString &id, const QJsonObject &title, int position) const
{
    m_database.exec(QStringLiteral("INSERT OR IGNORE INTO forum_categories (id, title, position)"
                                   " VALUES (?, ?, ?)"),
        { id, jsonText(title), position });
}

bool Forum::hasCategory(const QString &id) const
{
    return m_database.first(QStringLiteral("SELECT 1 FROM forum_categories WHERE id = ?"), { id })
        .has_value();
}

QJsonArray Forum::categories(const QString &viewerId) const
{
    const auto categoryJson = [](const QSqlRecord &row) {
        using namespace RowJson;
        return QJsonObject {
            { QStringLiteral("id"), text(row, "id") },
            { QStringLiteral("title"), object(row, "title") },
            { QStringLiteral("topic_count"), integer(row, "topic_count") },
        };
    };
    // Each statement that uses visibleTo must name forum_topics as t and bind one viewer id at the
    // place where the condition stands. Here it sits inside the counting subquery, so a category
    // with no visible topics still appears, with a count of 0.
    return RowJson::within(
        m_database.exec(QStringLiteral("SELECT c.id, c.title, (SELECT COUNT(*) FROM forum_topics t"
                                       " WHERE t.category = c.id AND ")
                + ForumRows::visibleTo
                + QStringLiteral(
                    ") AS topic_count FROM forum_categories c ORDER BY c.position, c.id"),
            { viewerId }),
        categoryJson, 200, maxListBytes);
}

// The statement is put together from parts, and values must be filled in the order of their
// placeholders: match text if there is a query, viewer, category if given, then the row limit.
QJsonArray Forum::topics(
    const QString &viewerId, const QString &category, const QString &query) const
{
    // A filter left out is left out of the statement: a cleared value bound
    // as a parameter would be NULL, which no comparison matches.
    QString from = QStringLiteral(" FROM forum_topics t");
    QString where = QStringLiteral(" WHERE ") + ForumRows::visibleTo;
    QString order = QStringLiteral(" ORDER BY t.pinned DESC,");
    QVariantList values;
    if (!query.isEmpty()) {
        const QString match = matchExpression(query);
        // A query with nothing to match, such as "?!", finds no topics. Without this return it
        // would reach MATCH as an empty expression.
        if (match.isEmpty())
            return {};
        // The search table shares its rowids with forum_topics, so the join leads from a match to
        // its topic and the visibility condition applies to searches as well.
        from = QStringLiteral(
            " FROM forum_search JOIN forum_topics t ON t.rowid = forum_search.rowid");
        where = QStringLiteral(" WHERE forum_search MATCH ? AND ") + ForumRows::visibleTo;
        // bm25 gives better matches lower numbers, so ascending order puts them first. The weights
        // belong to the search table's columns in their order. Pinned topics still precede better
        // matches, because that sort key comes earlier.
        order += QStringLiteral(" bm25(forum_search, 3.0, 1.0, 2.0),");
        values.append(match);
    }
    values.append(viewerId);
    if (!category.isEmpty()) {
        where += QStringLiteral(" AND t.category = ?");
        values.append(category);
    }
    // A topic without replies is ranked by its creation time. For equal times the higher rowid
    // comes first, which keeps the order stable. In a search these keys only settle equal scores.
    order += QStringLiteral(" COALESCE(t.last_post_at, t.created_at) DESC, t.rowid DESC LIMIT ?");
    values.append(maxListedTopics);
    return RowJson::within(
        m_database.exec(QStringLiteral("SELECT t.*") + from + where + order, values),
        ForumRows::topicJson, maxListedTopics, maxListBytes);
}

// A hidden topic and an unknown id both give nothing, so callers cannot tell them apart. Other
// methods use this as their visibility check.
std::optional<QJsonObject> Forum::topic(const QString &viewerId, const QString &id) const
{
    const std::optional<QSqlRecord> row = m_database.first(
        QStringLiteral("SELECT t.* FROM forum_topics t WHERE t.id = ? AND ") + ForumRows::visibleTo,
        { id, viewerId });
    if (!row)
        return std::nullopt;
    return ForumRows::topicJson(*row);
}

QJsonObject Forum::createTopic(const QString &authorId, const ForumTopicDraft &draft) const
{
    // The category check, the author's standing and the insert belong to one transaction. A
    // refusal leaves before commit().
    Transaction transaction(m_database);
    if (!hasCategory(draft.category))
        throw ApiError(422, QStringLiteral("unknown_category"));
    // One topic that is "ready" now is enough to count as published. An author whose topics are
    // all held or hidden is still treated as new, and a link holds the next one too.
    const bool published
        = m_database
              .first(QStringLiteral("SELECT 1 FROM forum_topics WHERE author_id = ?"
                                    " AND moderation_status = 'ready'"),
                  { authorId })
              .has_value();
    const bool held
        = ForumModeration::needsReview({ draft.title, draft.body, draft.tags }, published);
    const QString id = Secrets::newId();
    m_database.exec(QStringLiteral("INSERT INTO forum_topics (id, author_id, category, title, body,"
                                   " tags, language, moderation_status, created_at)"
                                   " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        { id, authorId, draft.category, draft.title, draft.body,
            jsonText(QJsonArray::fromStringList(draft.tags)), draft.language,
            held ? QStringLiteral("review") : QStringLiteral("ready"), nowSeconds() });
    // Reading the row back fills in the columns the insert left to their defaults. The dereference
    // relies on visibleTo letting authors see their own topics even when held.
    const QJsonObject created = *topic(authorId, id);
    transaction.commit();
    return created;
}

std::optional<QJsonObject> Forum::moderate(const QString &id, const ForumTopicChange &change) const
{
    Transaction transaction(m_database);
    // The column name becomes part of the SQL text, so pass only fixed names here; the value is
    // bound.
    const auto set = [&](const char *column, const QVariant &value) {
        m_database.exec(QStringLiteral("UPDATE forum_topics SET %1 = ? WHERE id = ?")
                            .arg(QLatin1String(column)),
            { value, id });
    };
    if (!m_database.first(QStringLiteral("SELECT 1 FROM forum_topics WHERE id = ?"), { id }))
        return std::nullopt;
    // Each member is tested for presence, not for its value: locked = false unlocks the topic,
    // while an absent locked leaves it alone.
    if (change.moderationStatus)
        set("moderation_status", *change.moderationStatus);
    if (change.locked)
        set("locked", int(*change.locked));
    if (change.pinned)
        set("pinned", int(*change.pinned));
    // This read has no visibility condition, because the administrator need not be the author and
    // the topic may just have been hidden. The row must exist, as the check above found it in the
    // same transaction.
    const std::optional<QSqlRecord> row
        = m_database.first(QStringLiteral("SELECT * FROM forum_topics WHERE id = ?"), { id });
    transaction.commit();
    return ForumRows::topicJson(*row);
}
