#pragma once

#include "features/books/book_records.h"
#include "services/velunt_api.h"

// The library endpoints. Holds the transport by reference: keep it alive while its
// requests run.
class BookApi
{
public:
    explicit BookApi(VeluntApi &api)
        : m_api(api)
    { }

    QCoro::Task<QList<VeluntBook>> bookLibrary();

private:
    VeluntApi &m_api;
};
