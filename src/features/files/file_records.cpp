/*
 * Turns the service's file JSON into the rows of the cloud screen. An answer is first read into a
 * VeluntFileAsset, which DemoFile::fromApi reduces to a row with a ready size label from
 * formatBytes. The sample rows skip that path and bring their labels as fixed text.
 */
#include "features/files/file_records.h"

#include "services/json_decode.h"

#include <array>

VeluntFileAsset VeluntFileAsset::fromJson(const QJsonObject &json)
{
    VeluntJson::checkText(json, QStringLiteral("preview_path"));
    VeluntFileAsset asset;
    asset.id = VeluntJson::requiredText(json, QStringLiteral("id"));
    // The field's own default is handed in as the fallback, so defaults are kept in the struct
    // alone.
    asset.originalName
        = VeluntJson::text(json, QStringLiteral("original_name"), asset.originalName);
    asset.fileType = VeluntJson::text(json, QStringLiteral("file_type"), asset.fileType);
    asset.sizeBytes = VeluntJson::integer(json, QStringLiteral("size_bytes"));
    asset.contentLanguage
        = VeluntJson::text(json, QStringLiteral("content_language"), asset.contentLanguage);
    return asset;
}

DemoFile DemoFile::fromApi(const VeluntFileAsset &asset)
{
    DemoFile file;
    file.id = asset.id;
    file.name = asset.originalName;
    file.type = asset.fileType;
    file.sizeLabel = formatBytes(asset.sizeBytes);
    file.syncProgress = 1.0;
    file.sizeBytes = asset.sizeBytes;
    return file;
}

namespace {

// Leaves id unset and sizeBytes at 0, so a sample shows a size but adds nothing to a byte total.
DemoFile sampleFile(
    const QString &name, const QString &type, const QString &sizeLabel, double syncProgress)
{
    DemoFile file;
    file.name = name;
    file.type = type;
    file.sizeLabel = sizeLabel;
    file.syncProgress = syncProgress;
    return file;
}

} // namespace

QList<DemoFile> DemoFile::samples()
{
    return {
        sampleFile(QStringLiteral("Velunt-roadmap.pdf"), QStringLiteral("book"),
            QStringLiteral("18 MB"), 0.92),
        sampleFile(QStringLiteral("Aurora-loop.mp4"), QStringLiteral("video"),
            QStringLiteral("240 MB"), 0.74),
        sampleFile(QStringLiteral("Soft-cloud.wav"), QStringLiteral("music"),
            QStringLiteral("42 MB"), 1.0),
    };
}

QString formatBytes(qint64 bytes)
{
    if (bytes <= 0)
        return QStringLiteral("0 B");
    static const std::array<QString, 5> units = {
        QStringLiteral("B"),
        QStringLiteral("KB"),
        QStringLiteral("MB"),
        QStringLiteral("GB"),
        QStringLiteral("TB"),
    };
    double value = static_cast<double>(bytes);
    std::size_t unit = 0;
    // The second condition stops at TB: 2048 TB stays 2048 instead of running past the array.
    while (value >= 1024 && unit + 1 < units.size()) {
        value /= 1024;
        ++unit;
    }
    // 1536 bytes become 1.5 and print as "1.5 KB"; 10240 become 10 and print as "10 KB".
    const int decimals = (value >= 10 || unit == 0) ? 0 : 1;
    return QString::number(value, 'f', decimals) + QLatin1Char(' ') + units[unit];
}
