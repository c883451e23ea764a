#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

// One book of the user's library with its reading progress.
struct VeluntBook
{
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString assetId MEMBER assetId)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString author MEMBER author)
    Q_PROPERTY(qint64 progressPercent MEMBER progressPercent)
    Q_PROPERTY(QString language MEMBER language)
    Q_PROPERTY(QString lastPosition MEMBER lastPosition)
    Q_PROPERTY(QVariantMap readerSettings MEMBER readerSettings)
    Q_PROPERTY(bool offlineAvailable MEMBER offlineAvailable)

public:
    QString id;
    QString assetId;
    QString title = QStringLiteral("Book");
    QString author;
    qint64 progressPercent = 0;
    QString language = QStringLiteral("und");
    QString lastPosition;
    // The reader settings last stored with the progress, copied as they came.
    QVariantMap readerSettings;
    bool offlineAvailable = false;

    // "id" is required; the offline mark is set only by a JSON true.
    static VeluntBook fromJson(const QJsonObject &json);

    bool operator==(const VeluntBook &) const = default;
};

// One card of the books screen. Local sample books have no id (a null text),
// which disables their buttons.
struct BookItem : VeluntBook
{
    Q_GADGET
    QML_VALUE_TYPE(bookItem)
    Q_PROPERTY(bool hasId READ hasId)

public:
    bool hasId() const { return !id.isNull(); }

    static BookItem fromApi(const VeluntBook &book);
    BookItem copyWith(std::optional<bool> offlineAvailable) const;
    // The books shown before the first successful refresh.
    static QList<BookItem> samples();

    bool operator==(const BookItem &) const = default;
};

// One answer of the book search; "id" is checked (text or null) but not kept.
struct VeluntBookSearchHit
{
    QString source = QStringLiteral("velunt");
    QString title = QStringLiteral("Book");
    QString subtitle;
    QString language = QStringLiteral("und");
    std::optional<qint64> progressPercent;
    std::optional<qint64> likes;

    static VeluntBookSearchHit fromJson(const QJsonObject &json);

    bool operator==(const VeluntBookSearchHit &) const = default;
};

// One row of the search panel. icon names a glyph of the icon font.
struct BookSearchHit
{
    Q_GADGET
    QML_VALUE_TYPE(bookSearchHit)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString subtitle MEMBER subtitle)
    Q_PROPERTY(QString badge MEMBER badge)
    Q_PROPERTY(QString icon MEMBER icon)

public:
    QString title;
    QString subtitle;
    QString badge;
    QString icon;

    // The badge is the source in capitals; the subtitle the progress, else the
    // likes, else the language in capitals, after the hit's own subtitle.
    static BookSearchHit fromApi(const VeluntBookSearchHit &hit);

    bool operator==(const BookSearchHit &) const = default;
};
