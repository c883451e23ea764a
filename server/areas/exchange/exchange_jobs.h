#pragma once

#include <QJsonObject>
#include <QString>

class Exchange;

// The background job that classifies an exchange upload by its own bytes
// (FileKind), on a worker rather than the request thread.
namespace ExchangeJobs {

inline const QString classifyKind = QStringLiteral("file_kind");

QJsonObject classifyPayload(const QString &assetId);

// Sets the payload's asset's kind from its leading bytes and name. Throws
// TaskFailure: "not_found" when the asset is gone, "io" when its bytes cannot
// be read.
void classify(const Exchange &exchange, const QJsonObject &payload);

} // namespace ExchangeJobs
