#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// Incident bundles: zip archives of what an operator needs to look into a
// failure (recent errors, the state of the machinery, the configuration
// without secrets), written to "<data dir>/incidents", owner-only. The
// newest keptBundles stay.
class IncidentBundles
{
public:
    static constexpr int keptBundles = 20;

    struct Entry
    {
        QString name;
        QByteArray bytes;
    };
    struct Written
    {
        QString fileName;
        qint64 sizeBytes = 0;
    };

    explicit IncidentBundles(QString dataDir);

    // Writes a new bundle of the entries; nothing when the archive cannot be written.
    std::optional<Written> write(const QList<Entry> &entries) const;
    int count() const;
    // The newest bundle, or nothing.
    std::optional<Written> latest() const;

private:
    QString folder() const;
    void prune() const;

    QString m_dataDir;
};
