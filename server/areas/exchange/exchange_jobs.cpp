/*
 * Carries one classification through the worker queue: the payload holds just the asset's id, and
 * the job looks the asset up again, reads the head of its stored file and writes the kind back.
 */
#include "areas/exchange/exchange_jobs.h"

#include "areas/admin/task_failure.h"
#include "areas/exchange/exchange.h"
#include "areas/exchange/file_kind.h"

#include <QFile>

QJsonObject ExchangeJobs::classifyPayload(const QString &assetId)
{
    return { { QStringLiteral("asset_id"), assetId } };
}

void ExchangeJobs::classify(const Exchange &exchange, const QJsonObject &payload)
{
    const QString assetId = payload.value(QStringLiteral("asset_id")).toString();
    const std::optional<ExchangeAsset> asset = exchange.findAsset(assetId);
    // The asset may vanish while the job waits, for instance when its owner's row is deleted and
    // the delete cascades.
    if (!asset)
        throw TaskFailure::notFound(QStringLiteral("exchange asset %1 is gone").arg(assetId));
    QFile file(asset->storedPath);
    if (!file.open(QIODevice::ReadOnly))
        throw TaskFailure::io(QStringLiteral("exchange asset %1 cannot be read").arg(assetId));
    exchange.setFileType(
        assetId, FileKind::of(asset->originalName, file.read(FileKind::sniffBytes)));
}
