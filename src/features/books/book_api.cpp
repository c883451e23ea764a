// The library endpoints.
#include "features/books/book_api.h"

#include "services/json_decode.h"

// Suspends until the list arrives, then decodes it into VeluntBook records.
QCoro::Task<QList<VeluntBook>> BookApi::bookLibrary()
{
    co_return VeluntJson::decodeList<VeluntBook>(co_await m_api.getList(QStringLiteral("/books")));
}
