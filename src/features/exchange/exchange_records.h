#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

// One published card of the public exchange feed.
struct VeluntExchangePost
{
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString assetId MEMBER assetId)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString description MEMBER description)
    Q_PROPERTY(QString fileType MEMBER fileType)
    Q_PROPERTY(qint64 views MEMBER views)
    Q_PROPERTY(qint64 likes MEMBER likes)
    Q_PROPERTY(qint64 dislikes MEMBER dislikes)
    Q_PROPERTY(QStringList tags MEMBER tags)
    Q_PROPERTY(QString language MEMBER language)

public:
    QString id;
    QString assetId;
    QString title = QStringLiteral("Untitled");
    QString description;
    QString fileType = QStringLiteral("unknown");
    qint64 views = 0;
    qint64 likes = 0;
    qint64 dislikes = 0;
    QStringList tags;
    QString language = QStringLiteral("und");

    // "id" is required; tags follow the shared text-list rule.
    static VeluntExchangePost fromJson(const QJsonObject &json);

    bool operator==(const VeluntExchangePost &) const = default;
};

// One card of the exchange screen. Local sample cards have no id (a null
// text), so they can be neither reacted to nor saved.
struct ExchangeItem : VeluntExchangePost
{
    Q_GADGET
    QML_VALUE_TYPE(exchangeItem)
    Q_PROPERTY(bool hasId READ hasId)

public:
    bool hasId() const { return !id.isNull(); }

    static ExchangeItem fromApi(const VeluntExchangePost &post);
    // The reaction counts the service answered replace the shown ones.
    ExchangeItem copyWith(std::optional<qint64> likes, std::optional<qint64> dislikes) const;
    // The cards shown before the first successful refresh.
    static QList<ExchangeItem> samples();

    bool operator==(const ExchangeItem &) const = default;
};
