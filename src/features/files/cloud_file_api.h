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

private:
    VeluntApi &m_api;
};
