// The lists of the primary content: cloud files, exchange feed, library, forum.
#include "features/books/book_records.h"
#include "features/files/exchange_records.h"
#include "features/files/file_records.h"
#include "features/forum/forum_records.h"
#include "services/json_decode.h"
#include "services/velunt_api.h"

#include <QUrl>

namespace {

// Form encoding of one query value: percent-encoded UTF-8 with "+" for a blank.
QString formEncoded(const QString &value)
{
    // A literal plus is already "%2B" and a literal percent "%25" by the time blanks are swapped,
    // so the replacement touches encoded blanks alone: "C++ a&b" becomes "C%2B%2B+a%26b".
    return QString::fromLatin1(QUrl::toPercentEncoding(value).replace("%20", "+"));
}

} // namespace

QCoro::Task<QList<VeluntFileAsset>> VeluntApi::listCloudFiles()
{
    co_return VeluntJson::decodeList<VeluntFileAsset>(
        co_await getList(QStringLiteral("/cloud/files")));
}

QCoro::Task<QList<VeluntExchangePost>> VeluntApi::exchangeFeed()
{
    co_return VeluntJson::decodeList<VeluntExchangePost>(
        co_await getList(QStringLiteral("/exchange")));
}

QCoro::Task<QList<VeluntBook>> VeluntApi::bookLibrary()
{
    co_return VeluntJson::decodeList<VeluntBook>(co_await getList(QStringLiteral("/books")));
}

QCoro::Task<QList<VeluntForumCategory>> VeluntApi::forumCategories()
{
    co_return VeluntJson::decodeList<VeluntForumCategory>(
        co_await getList(QStringLiteral("/forum/categories")));
}

// Both filters are optional. The path is complete before the first co_await, and a QCoro task
// starts running at once, so the two references are not read after a suspension.
QCoro::Task<QList<VeluntForumTopic>> VeluntApi::forumTopics(
    const QString &category, const QString &query)
{
    // Values are encoded one by one before joining, which keeps an "&" or "=" typed by the user
    // out of the query's structure. Category "dev" with query "a b" gives
    // "/forum/topics?category=dev&q=a+b"; with both empty the path has no "?".
    QStringList filters;
    if (!category.isEmpty())
        filters.append(QStringLiteral("category=") + formEncoded(category));
    if (!query.isEmpty())
        filters.append(QStringLiteral("q=") + formEncoded(query));
    QString path = QStringLiteral("/forum/topics");
    if (!filters.isEmpty())
        path += QLatin1Char('?') + filters.join(QLatin1Char('&'));
    co_return VeluntJson::decodeList<VeluntForumTopic>(co_await getList(path));
}
