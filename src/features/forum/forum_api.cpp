// The forum endpoints.
#include "features/forum/forum_api.h"

#include "services/json_decode.h"

#include <QUrl>

namespace {

// Form encoding of one query value: percent-encoded UTF-8 with "+" for a blank.
QString formEncoded(const QString &value)
{
    // A plus sign in the value is already "%2B" when blanks become "+", so the two stay distinct:
    // "c++ tips" gives "c%2B%2B+tips".
    return QString::fromLatin1(QUrl::toPercentEncoding(value).replace("%20", "+"));
}

} // namespace

QCoro::Task<QList<VeluntForumCategory>> ForumApi::forumCategories()
{
    co_return VeluntJson::decodeList<VeluntForumCategory>(
        co_await m_api.getList(QStringLiteral("/forum/categories")));
}

QCoro::Task<QList<VeluntForumTopic>> ForumApi::forumTopics(
    const QString &category, const QString &query)
{
    // Empty filters are left out. Category "general" with query "a b" gives
    // "/forum/topics?category=general&q=a+b"; with neither, the path has no question mark.
    QStringList filters;
    if (!category.isEmpty())
        filters.append(QStringLiteral("category=") + formEncoded(category));
    if (!query.isEmpty())
        filters.append(QStringLiteral("q=") + formEncoded(query));
    QString path = QStringLiteral("/forum/topics");
    if (!filters.isEmpty())
        path += QLatin1Char('?') + filters.join(QLatin1Char('&'));
    co_return VeluntJson::decodeList<VeluntForumTopic>(co_await m_api.getList(path));
}
