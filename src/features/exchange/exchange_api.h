#pragma once

#include "features/exchange/exchange_records.h"
#include "services/velunt_api.h"

// The exchange endpoints. Holds the transport by reference: keep it alive while its
// requests run.
class ExchangeApi
{
public:
    explicit ExchangeApi(VeluntApi &api)
        : m_api(api)
    { }

    QCoro::Task<QList<VeluntExchangePost>> exchangeFeed();

private:
    VeluntApi &m_api;
};
