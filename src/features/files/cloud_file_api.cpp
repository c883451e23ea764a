// The cloud file endpoints.
#include "features/files/cloud_file_api.h"

#include "services/json_decode.h"

QCoro::Task<QList<VeluntFileAsset>> CloudFileApi::listCloudFiles()
{
    co_return VeluntJson::decodeList<VeluntFileAsset>(
        co_await m_api.getList(QStringLiteral("/cloud/files")));
}
