#pragma once

#include "features/files/file_records.h"
#include "services/velunt_api.h"

// The cloud file endpoints. Holds the transport by reference: keep it alive while its
// requests run.
class CloudFileApi
{
public:
    explicit CloudFileApi(VeluntApi &api)
        : m_api(api)
    { }

    QCoro::Task<QList<VeluntFileAsset>> listCloudFiles();
    // Uploads the local file at path with its content language.
    QCoro::Task<VeluntFileAsset> uploadCloudFilePath(
        QString contentLanguage, VeluntApi::Progress onProgress, QString path);
    // Saves the file into directory under a safe, unused name made from
    // suggestedName; answers the saved file's full path.
    QCoro::Task<QString> downloadCloudFile(
        QString id, QString directory, QString suggestedName, VeluntApi::Progress onProgress);
    QCoro::Task<> deleteCloudFile(QString id);

private:
    VeluntApi &m_api;
};
