#pragma once

#include "features/exchange/exchange_records.h"
#include "features/files/file_records.h"
#include "services/velunt_api.h"

#include <QJsonObject>

// The reaction counts of a card as the service answers them.
struct ExchangeReactionCounts
{
    qint64 likes = 0;
    qint64 dislikes = 0;

    bool operator==(const ExchangeReactionCounts &) const = default;
};

// The exchange endpoints. Holds the transport by reference: keep it alive while its
// requests run.
class ExchangeApi
{
public:
    explicit ExchangeApi(VeluntApi &api)
        : m_api(api)
    { }

    QCoro::Task<QList<VeluntExchangePost>> exchangeFeed();
    // Uploads the local file at path; each map goes along as a JSON text field
    // only when it has entries. Answers the new asset's id, "" when the
    // answer names none.
    QCoro::Task<QString> uploadExchangeFile(QString contentLanguage,
        QJsonObject localizedDescriptions, QJsonObject localizedNames,
        VeluntApi::Progress onProgress, QString path);
    // Publishes the card of an uploaded asset; answers its id, "" when none.
    QCoro::Task<QString> publishExchangeAsset(
        QString assetId, QString description, QString language, QStringList tags, QString title);
    // reaction: "like" or "dislike".
    QCoro::Task<ExchangeReactionCounts> reactExchangeItem(QString id, QString reaction);
    // The cloud file the card's file was copied into.
    QCoro::Task<VeluntFileAsset> saveExchangeItemToCloud(QString id);

private:
    VeluntApi &m_api;
};
