// The library and search endpoints.
#include "features/books/book_api.h"

#include "services/json_decode.h"

#include <QJsonObject>
#include <QUrl>

namespace {

const QString booksPath = QStringLiteral("/books");

// For a plain id such as "b1", the action "offline" gives "/books/b1/offline" and no action gives
// "/books/b1". The id passes through pathSegment before it is joined, while the action is appended
// as it is and so must be a fixed, path-ready word.
QString bookPath(const QString &id, const QString &action = {})
{
    QString path = booksPath + QLatin1Char('/') + VeluntApi::pathSegment(id);
    if (!action.isEmpty())
        path += QLatin1Char('/') + action;
    return path;
}

// A query component as forms encode it: a blank becomes "+".
QString queryComponent(const QString &value)
{
    // Blanks are exempt from the percent encoding so that the replacement can find them
    // afterwards. A typed plus has become "%2B" by then and cannot be mistaken for a blank: "a
    // b+c" turns into "a+b%2Bc".
    return QString::fromLatin1(QUrl::toPercentEncoding(value, " "))
        .replace(QLatin1Char(' '), QLatin1Char('+'));
}

// The last resort of updateBookProgress. Fields that are not passed in keep their initial values,
// so author and asset id are empty and the offline mark is false.
VeluntBook bookAsSent(
    const QString &id, const QString &lastPosition, qint64 percent, const QVariantMap &settings)
{
    VeluntBook book;
    book.id = id;
    book.progressPercent = percent;
    book.lastPosition = lastPosition;
    book.readerSettings = settings;
    return book;
}

} // namespace

QCoro::Task<QList<VeluntBook>> BookApi::bookLibrary()
{
    co_return VeluntJson::decodeList<VeluntBook>(co_await m_api.getList(booksPath));
}

QCoro::Task<> BookApi::removeBook(QString id)
{
    co_await m_api.deleteJson(bookPath(id));
}

QCoro::Task<bool> BookApi::updateBookOffline(QString id, bool offline)
{
    const QJsonObject body { { QStringLiteral("offline_available"), offline } };
    const QJsonObject answer
        = co_await m_api.patchJson(bookPath(id, QStringLiteral("offline")), body);
    co_return VeluntJson::isTrue(answer, QStringLiteral("offline_available"));
}

// The parameters are taken by value because the coroutine still reads them after it has been
// suspended; references to a caller's temporaries could dangle by then.
QCoro::Task<VeluntBook> BookApi::updateBookProgress(
    QString id, QString lastPosition, qint64 percent, QVariantMap settings)
{
    const QJsonObject body {
        { QStringLiteral("progress_percent"), percent },
        { QStringLiteral("last_position"), lastPosition },
        { QStringLiteral("reader_settings"), QJsonObject::fromVariantMap(settings) },
    };
    const QJsonObject answer
        = co_await m_api.patchJson(bookPath(id, QStringLiteral("progress")), body);
    // A missing "id" yields an undefined value, which never equals a text, so that case also falls
    // through to the library lookup.
    if (answer.value(QStringLiteral("id")) == QJsonValue(id))
        co_return VeluntBook::fromJson(answer);
    const QList<VeluntBook> library = co_await bookLibrary();
    for (const VeluntBook &book : library) {
        if (book.id == id)
            co_return book;
    }
    co_return bookAsSent(id, lastPosition, percent, settings);
}

QString BookApi::searchPath(const QString &language, const QString &query, const QString &scope)
{
    QStringList parts { QStringLiteral("q=") + queryComponent(query),
        QStringLiteral("scope=") + queryComponent(scope) };
    if (!language.isEmpty())
        parts.append(QStringLiteral("language=") + queryComponent(language));
    // Query "a b", scope "velunt" and language "en" give
    // "/books/search?q=a+b&scope=velunt&language=en".
    return booksPath + QStringLiteral("/search?") + parts.join(QLatin1Char('&'));
}

QCoro::Task<QList<VeluntBookSearchHit>> BookApi::searchBooks(
    QString language, QString query, QString scope)
{
    co_return VeluntJson::decodeList<VeluntBookSearchHit>(
        co_await m_api.getList(searchPath(language, query, scope)));
}
