/*
 * Stores uploaded files' records and the cards published from them, and keeps the counters on
 * those cards. An asset is added first, publish turns it into a card and marks it published, and
 * from then on assetOfPost, react and countView work by the card's id. A card carries its own copy
 * of the file type and running totals of likes, dislikes and views, so the feed reads one table.
 * Methods that write more than one row group their statements in a Transaction and commit last, so
 * that the copies and totals move together with the rows they come from.
 */
#include "areas/exchange/exchange.h"

#include "engine/http_util.h"
#include "engine/secrets.h"
#include "storage/database.h"
#include "storage/row_json.h"

#include <QDir>
#include <QJsonDocument>

namespace {

// Serves both the feed and the answer to publish, so a client gets the same shape from either.
QJsonObject exchangePostJson(const QSqlRecord &row)
{
    using namespace RowJson;
    return {
        { QStringLiteral("id"), text(row, "id") },
        { QStringLiteral("author_id"), text(row, "author_id") },
        { QStringLiteral("asset_id"), text(row, "asset_id") },
        { QStringLiteral("title"), text(row, "title") },
        { QStringLiteral("description"), text(row, "description") },
        { QStringLiteral("file_type"), text(row, "file_type") },
        { QStringLiteral("views"), integer(row, "views") },
        { QStringLiteral("likes"), integer(row, "likes") },
        { QStringLiteral("dislikes"), integer(row, "dislikes") },
        { QStringLiteral("tags"), array(row, "tags") },
        { QStringLiteral("language"), text(row, "language") },
        { QStringLiteral("created_at"), timeOrNull(row, "created_at") },
    };
}

QString jsonText(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QString jsonText(const QStringList &list)
{
    return QString::fromUtf8(
        QJsonDocument(QJsonArray::fromStringList(list)).toJson(QJsonDocument::Compact));
}

// SQLite keeps a null QString as NULL; the columns want text.
QString notNull(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

ApiError postNotFound()
{
    return ApiError(404, QStringLiteral("post_not_found"));
}

ApiError assetNotFound()
{
    return ApiError(404, QStringLiteral("asset_not_found"));
}

} // namespace

// Keeps a reference, so the Database must outlive this object. Only the path is worked out here;
// the folder itself is made in newStoredName.
Exchange::Exchange(const Database &database, const QString &dataDir)
    : m_database(database)
    , m_folder(QDir(dataDir).filePath(QStringLiteral("exchange")))
{ }

QJsonArray Exchange::feed() const
{
    // created_at comes from nowSeconds, so cards can share a value; rowid then puts the later
    // insert first. The row limit is applied in SQL already, so no more than maxFeedPosts rows are
    // selected whatever their size.
    return RowJson::within(
        m_database.exec(
            QStringLiteral("SELECT * FROM exchange_posts ORDER BY created_at DESC, rowid DESC"
                           " LIMIT ?"),
            { maxFeedPosts }),
        exchangePostJson, maxFeedPosts, maxFeedBytes);
}

QString Exchange::newStoredName() const
{
    // The folder is made when a name is handed out, so that it is there before the upload writes
    // to the path.
    QDir().mkpath(m_folder);
    return Secrets::newId();
}

QString Exchange::pathOf(const QString &storedName) const
{
    return QDir(m_folder).filePath(storedName);
}

qint64 Exchange::usedBytes(const QString &ownerId) const
{
    // SUM over no rows is NULL, so COALESCE gives 0 for an owner without uploads.
    return m_database.scalar(QStringLiteral("SELECT COALESCE(SUM(size_bytes), 0)"
                                            " FROM exchange_assets WHERE owner_id = ?"),
        { ownerId });
}

QJsonObject Exchange::addAsset(const NewExchangeAsset &asset) const
{
    const QString id = Secrets::newId();
    // published is not among the columns, so a new row takes the column's default, which the false
    // in the answer below has to match.
    m_database.exec(QStringLiteral("INSERT INTO exchange_assets (id, owner_id, original_name,"
                                   " stored_name, file_type, size_bytes, content_language,"
                                   " localized_names, localized_descriptions, created_at)"
                                   " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        { id, asset.ownerId, asset.originalName, asset.storedName, asset.fileType, asset.sizeBytes,
            asset.contentLanguage, jsonText(asset.localizedNames),
            jsonText(asset.localizedDescriptions), nowSeconds() });
    return { { QStringLiteral("asset_id"), id },
        { QStringLiteral("original_name"), asset.originalName },
        { QStringLiteral("file_type"), asset.fileType },
        { QStringLiteral("size_bytes"), asset.sizeBytes },
        { QStringLiteral("content_language"), asset.contentLanguage },
        { QStringLiteral("published"), false } };
}

void Exchange::setFileType(const QString &assetId, const QString &fileType) const
{
    // The card holds its own copy of the file type, so both rows change in one transaction. For an
    // asset not yet published the second update matches no row.
    Transaction transaction(m_database);
    m_database.exec(QStringLiteral("UPDATE exchange_assets SET file_type = ? WHERE id = ?"),
        { fileType, assetId });
    m_database.exec(QStringLiteral("UPDATE exchange_posts SET file_type = ? WHERE asset_id = ?"),
        { fileType, assetId });
    transaction.commit();
}

std::optional<ExchangeAsset> Exchange::asset(const QString &id) const
{
    const std::optional<QSqlRecord> row
        = m_database.first(QStringLiteral("SELECT * FROM exchange_assets WHERE id = ?"), { id });
    if (!row)
        return std::nullopt;
    using namespace RowJson;
    // The table holds only the stored name; the full path is built on each read from the current
    // data directory.
    return ExchangeAsset { id, text(*row, "owner_id"), text(*row, "original_name"),
        pathOf(text(*row, "stored_name")), text(*row, "file_type"), text(*row, "content_language"),
        integer(*row, "size_bytes"), flag(*row, "published") };
}

QJsonObject Exchange::publish(const QString &ownerId, const ExchangeDraft &draft) const
{
    Transaction transaction(m_database);
    const std::optional<ExchangeAsset> found = asset(draft.assetId);
    // Another user's asset gets the same answer as an unknown id, so the caller cannot learn that
    // it exists.
    if (!found || found->ownerId != ownerId)
        throw assetNotFound();
    // This check keeps an asset to one card. It shares the transaction with the insert and the
    // update that sets the flag, and a throw leaves before commit.
    if (found->published)
        throw ApiError(409, QStringLiteral("asset_already_published"));
    const QString id = Secrets::newId();
    m_database.exec(QStringLiteral("INSERT INTO exchange_posts (id, author_id, asset_id, title,"
                                   " description, file_type, tags, language, created_at)"
                                   " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        { id, ownerId, found->id, draft.title, notNull(draft.description), found->fileType,
            jsonText(draft.tags), draft.language, nowSeconds() });
    m_database.exec(
        QStringLiteral("UPDATE exchange_assets SET published = 1 WHERE id = ?"), { found->id });
    // The card is read back because the insert leaves out views, likes and dislikes, which the
    // answer needs. The row was inserted just above in this transaction, so the result is
    // dereferenced directly.
    const QJsonObject post = exchangePostJson(
        *m_database.first(QStringLiteral("SELECT * FROM exchange_posts WHERE id = ?"), { id }));
    transaction.commit();
    return post;
}

QJsonObject Exchange::react(
    const QString &userId, const QString &postId, const QString &reaction) const
{
    Transaction transaction(m_database);
    if (!m_database.first(QStringLiteral("SELECT 1 FROM exchange_posts WHERE id = ?"), { postId }))
        throw postNotFound();
    const std::optional<QSqlRecord> before = m_database.first(
        QStringLiteral("SELECT reaction FROM exchange_reactions WHERE post_id = ? AND user_id = ?"),
        { postId, userId });
    // A user without a reaction gets a null string here, which equals neither "like" nor
    // "dislike", so the first reaction takes nothing away from either counter.
    const QString previous = before ? RowJson::text(*before, "reaction") : QString();
    if (previous != reaction) {
        // The conflict clause keeps one row per user and card: a switch overwrites the old
        // reaction instead of adding a second row.
        m_database.exec(QStringLiteral("INSERT INTO exchange_reactions (post_id, user_id, reaction)"
                                       " VALUES (?, ?, ?) ON CONFLICT (post_id, user_id)"
                                       " DO UPDATE SET reaction = excluded.reaction"),
            { postId, userId, reaction });
        // The change to one counter: from "like" to "dislike" gives likes -1 and dislikes +1, and
        // a first "like" gives +1 and 0.
        const auto delta = [&](const QString &kind) {
            return (kind == reaction ? 1 : 0) - (kind == previous ? 1 : 0);
        };
        // MAX keeps a counter from going below zero, even if it had drifted from the reaction
        // rows.
        m_database.exec(QStringLiteral("UPDATE exchange_posts SET likes = MAX(0, likes + ?),"
                                       " dislikes = MAX(0, dislikes + ?) WHERE id = ?"),
            { delta(QStringLiteral("like")), delta(QStringLiteral("dislike")), postId });
    }
    // Read after the update, so the answer holds the new totals, and also the current ones when
    // the same reaction came again.
    const QSqlRecord counts = *m_database.first(
        QStringLiteral("SELECT likes, dislikes FROM exchange_posts WHERE id = ?"), { postId });
    transaction.commit();
    return { { QStringLiteral("likes"), RowJson::integer(counts, "likes") },
        { QStringLiteral("dislikes"), RowJson::integer(counts, "dislikes") },
        { QStringLiteral("reaction"), reaction } };
}

ExchangeAsset Exchange::assetOfPost(const QString &postId) const
{
    const std::optional<QSqlRecord> post = m_database.first(
        QStringLiteral("SELECT asset_id FROM exchange_posts WHERE id = ?"), { postId });
    if (!post)
        throw postNotFound();
    // asset() also finds unpublished assets, so the flag is tested here; a missing asset and an
    // unpublished one give the same error.
    const std::optional<ExchangeAsset> found = asset(RowJson::text(*post, "asset_id"));
    if (!found || !found->published)
        throw assetNotFound();
    return *found;
}

void Exchange::countView(const QString &postId, const QString &userId) const
{
    Transaction transaction(m_database);
    // A pair already present is ignored and affects 0 rows, so a repeated fetch leaves the counter
    // alone. The insert itself decides whether the view is new, with no separate lookup, and it
    // shares a transaction with the counter so that both are stored together.
    const QSqlQuery added = m_database.exec(
        QStringLiteral("INSERT OR IGNORE INTO exchange_views (post_id, user_id) VALUES (?, ?)"),
        { postId, userId });
    if (added.numRowsAffected() > 0)
        m_database.exec(
            QStringLiteral("UPDATE exchange_posts SET views = views + 1 WHERE id = ?"), { postId });
    transaction.commit();
}
