#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

class Database;

// A file uploaded to the exchange, and where its bytes lie.
struct ExchangeAsset
{
    QString id;
    QString ownerId;
    QString originalName;
    QString storedPath;
    QString fileType;
    QString contentLanguage;
    qint64 sizeBytes = 0;
    bool published = false;
};

// What an upload leaves for a new asset: its bytes saved under storedName.
struct NewExchangeAsset
{
    QString ownerId;
    QString originalName;
    QString storedName;
    QString fileType;
    QString contentLanguage;
    qint64 sizeBytes = 0;
    QJsonObject localizedNames;
    QJsonObject localizedDescriptions;
};

// The card a publication makes of an asset, its fields already checked.
struct ExchangeDraft
{
    QString assetId;
    QString title;
    QString description;
    QString language;
    QStringList tags;
};

// The public exchange: files users uploaded (assets, each its uploader's alone
// until published) and the cards published from them, with one reaction of
// each user per card and the users who fetched a card's file counted as its
// views. Bytes lie in "<data dir>/exchange" under names the server chooses.
class Exchange
{
public:
    // The feed holds the newest cards up to whichever of these comes first.
    static constexpr int maxFeedPosts = 2000;
    static constexpr qint64 maxFeedBytes = 4 * 1024 * 1024;

    Exchange(const Database &database, const QString &dataDir);

    // Every published card, newest first, as far as the bounds above allow:
    // {"id", "author_id", "asset_id", "title", "description", "file_type",
    // "views", "likes", "dislikes", "tags", "language", "created_at"}.
    QJsonArray feed() const;

    // A new file name in the storage folder (created when missing).
    QString newStoredName() const;
    QString pathOf(const QString &storedName) const;
    // Bytes the owner's uploads take, published or not.
    qint64 usedBytes(const QString &ownerId) const;
    // Adds the asset; answers {"asset_id", "original_name", "file_type",
    // "size_bytes", "content_language", "published"}.
    QJsonObject addAsset(const NewExchangeAsset &asset) const;

    // The asset, published or not; nothing for an unknown id.
    std::optional<ExchangeAsset> findAsset(const QString &id) const { return asset(id); }
    // Sets the kind the server saw in the asset's bytes, on the asset and on
    // the card published from it.
    void setFileType(const QString &assetId, const QString &fileType) const;

    // Publishes the owner's asset as a card and answers the card. Another
    // user's asset or an unknown id is 404 asset_not_found; an asset already
    // published, 409 asset_already_published.
    QJsonObject publish(const QString &ownerId, const ExchangeDraft &draft) const;
    // Sets the user's reaction ("like" or "dislike") to the card: the other
    // one switches, the same again changes nothing. Answers {"likes",
    // "dislikes", "reaction"}; an unknown card is 404 post_not_found.
    QJsonObject react(const QString &userId, const QString &postId, const QString &reaction) const;
    // The asset behind a published card: 404 post_not_found for an unknown
    // card, asset_not_found for a card whose file is gone.
    ExchangeAsset assetOfPost(const QString &postId) const;
    // The user fetched the card's file: one view per user.
    void countView(const QString &postId, const QString &userId) const;

private:
    std::optional<ExchangeAsset> asset(const QString &id) const;

    const Database &m_database;
    QString m_folder;
};
