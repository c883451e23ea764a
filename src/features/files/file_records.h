#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// One file of the user's cloud storage, as the service lists it.
struct VeluntFileAsset
{
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString originalName MEMBER originalName)
    Q_PROPERTY(QString fileType MEMBER fileType)
    Q_PROPERTY(qint64 sizeBytes MEMBER sizeBytes)
    Q_PROPERTY(QString contentLanguage MEMBER contentLanguage)

public:
    QString id;
    QString originalName = QStringLiteral("file");
    QString fileType = QStringLiteral("unknown");
    qint64 sizeBytes = 0;
    QString contentLanguage = QStringLiteral("und");

    // "id" is required; "preview_path" is type-checked but not kept.
    static VeluntFileAsset fromJson(const QJsonObject &json);

    bool operator==(const VeluntFileAsset &) const = default;
};

// One row of the cloud screen. Local sample files have no id, which disables
// their download and delete buttons.
struct DemoFile
{
    Q_GADGET
    QML_VALUE_TYPE(demoFile)
    Q_PROPERTY(QString id READ idText)
    Q_PROPERTY(bool hasId READ hasId)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString type MEMBER type)
    Q_PROPERTY(QString sizeLabel MEMBER sizeLabel)
    Q_PROPERTY(double syncProgress MEMBER syncProgress)
    Q_PROPERTY(qint64 sizeBytes MEMBER sizeBytes)

public:
    std::optional<QString> id;
    QString name;
    QString type = QStringLiteral("unknown");
    QString sizeLabel;
    double syncProgress = 0.0;
    qint64 sizeBytes = 0;

    QString idText() const { return id.value_or(QString()); }
    bool hasId() const { return id.has_value(); }

    // A service file is fully synced by definition.
    static DemoFile fromApi(const VeluntFileAsset &asset);
    // The files shown before the first successful refresh.
    static QList<DemoFile> samples();

    bool operator==(const DemoFile &) const = default;
};

// A byte count for people: "0 B", "999 B", "1.5 KB", "10 KB", "1.0 MB"; one
// decimal below 10 of a unit above bytes. TB is the largest unit.
QString formatBytes(qint64 bytes);
