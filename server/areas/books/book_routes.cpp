// The library's routes. Each works on the caller's own books only: another
// user's book answers 404 as an unknown id does, and what a reader sends is
// checked in full before anything is stored.
#include "areas/books/books.h"
#include "areas/books/books_area.h"
#include "areas/server_context.h"
#include "engine/api_router.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace {

using Method = ApiRouter::Method;

// The code is the whole message a client gets, so these strings are part of the API and changing
// one can break callers that compare it.
ApiError refusal(const char *code)
{
    return ApiError(422, QString::fromLatin1(code));
}

// Handlers throw this when Books finds no such book for the caller, which keeps a foreign id
// indistinguishable from an unknown one.
ApiError notFound()
{
    return ApiError(404, QStringLiteral("book_not_found"));
}

// The percentage is required: a missing member is not a number and is refused too. The range is
// tested before the fraction is cut off, so 99.9 is stored as 99, while 100.4 is refused rather
// than becoming 100.
qint64 checkedPercent(const QJsonObject &body)
{
    const QJsonValue value = body.value(QStringLiteral("progress_percent"));
    if (!value.isDouble() || value.toDouble() < 0 || value.toDouble() > 100)
        throw refusal("progress_percent_must_be_a_number_from_0_to_100");
    return static_cast<qint64>(value.toDouble());
}

QString checkedText(const QJsonObject &settings, const char *key, const QStringList &allowed)
{
    // A value that is not a string reads as an empty one, which none of the lists hold, so wrong
    // types need no check of their own. The comparison is exact: "Night" is refused.
    const QJsonValue value = settings.value(QString::fromLatin1(key));
    if (!allowed.contains(value.toString()))
        throw refusal("invalid_reader_settings");
    return value.toString();
}

// {"mode": "pages" | "scroll", "theme": "system" | "night" | "light",
// "font_family": "Comfortaa" | "Merriweather", "font_size": 8 to 72}, each
// optional; any other member is refused.
QJsonObject checkedSettings(const QJsonObject &body)
{
    const QJsonValue value = body.value(QStringLiteral("reader_settings"));
    // Absent and null both mean that no settings were sent and give an empty object; another type,
    // such as a list, is refused.
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isObject())
        throw refusal("invalid_reader_settings");
    const QJsonObject settings = value.toObject();
    // The result is built up from known keys instead of copying the input, so a new setting needs
    // its own branch here before it can be stored.
    QJsonObject checked;
    for (auto it = settings.begin(); it != settings.end(); ++it) {
        const QString key = it.key();
        if (key == QLatin1String("mode"))
            checked.insert(key,
                checkedText(
                    settings, "mode", { QStringLiteral("pages"), QStringLiteral("scroll") }));
        else if (key == QLatin1String("theme"))
            checked.insert(key,
                checkedText(settings, "theme",
                    { QStringLiteral("system"), QStringLiteral("night"),
                        QStringLiteral("light") }));
        else if (key == QLatin1String("font_family"))
            checked.insert(key,
                checkedText(settings, "font_family",
                    { QStringLiteral("Comfortaa"), QStringLiteral("Merriweather") }));
        else if (key == QLatin1String("font_size") && it.value().isDouble()
            && it.value().toDouble() >= 8 && it.value().toDouble() <= 72)
            checked.insert(key, it.value());
        else
            throw refusal("invalid_reader_settings");
    }
    // Reached only when each member passed, as the first bad one throws; a font_size of 9.5 is
    // kept with its fraction.
    return checked;
}

// Only the percentage is required. The checks run in a fixed order, so a body with several
// mistakes answers with the first: percentage, position, then settings.
ReadingProgress checkedProgress(const QJsonObject &body)
{
    ReadingProgress progress;
    progress.percent = checkedPercent(body);
    const QJsonValue position = body.value(QStringLiteral("last_position"));
    if (!position.isUndefined() && !position.isNull() && !position.isString())
        throw refusal("invalid_last_position");
    // An absent or null position becomes an empty string here, which is why the type check above
    // lets both through.
    progress.lastPosition = position.toString();
    if (progress.lastPosition.size() > Books::maxPositionLength)
        throw refusal("last_position_too_long");
    progress.readerSettings = checkedSettings(body);
    return progress;
}

// The owner id comes from the signed-in user and not from the path or body, which is what ties
// each handler to the caller's own books. It needs a route that requires authentication.
const QString &caller(const ApiRequest &request)
{
    return request.user().userId;
}

ApiReply library(ServerContext &context, const ApiRequest &request)
{
    return context.books.libraryOf(caller(request));
}

// "q" (any text; what cannot match is dropped, never refused), "scope"
// ("velunt" or "internet") and an optional "language" code.
ApiReply search(ServerContext &context, const ApiRequest &request)
{
    // Two to eight letters, then optional subtags of one to eight letters or digits: "en" and
    // "pt-BR" pass, "e" and "pt_BR" do not.
    static const QRegularExpression tag(QStringLiteral("^[A-Za-z]{2,8}(-[A-Za-z0-9]{1,8})*$"));
    BookQuery query;
    query.text = request.queryValue(QStringLiteral("q"));
    const QString scope = request.queryValue(QStringLiteral("scope"));
    if (scope != QLatin1String("velunt") && scope != QLatin1String("internet"))
        throw refusal("scope_must_be_velunt_or_internet");
    query.internet = scope == QLatin1String("internet");
    // Trimmed before the test, so a language of blanks counts as not given instead of being
    // refused.
    query.language = request.queryValue(QStringLiteral("language")).trimmed();
    if (!query.language.isEmpty() && !tag.match(query.language).hasMatch())
        throw refusal("invalid_language");
    return context.books.search(caller(request), query);
}

ApiReply updateProgress(ServerContext &context, const ApiRequest &request)
{
    // The body is judged before the book is looked up, so a bad body for an unknown book answers
    // 422, not 404.
    const ReadingProgress progress = checkedProgress(request.body);
    const std::optional<QJsonObject> book
        = context.books.updateProgress(caller(request), request.pathArgs.value(0), progress);
    if (!book)
        throw notFound();
    return *book;
}

ApiReply updateOffline(ServerContext &context, const ApiRequest &request)
{
    const QJsonValue offline = request.body.value(QStringLiteral("offline_available"));
    // Only a JSON true or false will do; toBool() would otherwise quietly read 1 or "true" as
    // false.
    if (!offline.isBool())
        throw refusal("offline_available_must_be_true_or_false");
    const std::optional<QJsonObject> book
        = context.books.setOffline(caller(request), request.pathArgs.value(0), offline.toBool());
    if (!book)
        throw notFound();
    return *book;
}

ApiReply removeBook(ServerContext &context, const ApiRequest &request)
{
    const QString id = request.pathArgs.value(0);
    if (!context.books.remove(caller(request), id))
        throw notFound();
    return QJsonObject { { QStringLiteral("id"), id }, { QStringLiteral("deleted"), true } };
}

} // namespace

void addBookRoutes(ApiRouter &router, ServerContext &context)
{
    // Every route goes through this helper, so none can be added here without
    // Access::Authenticated, which caller() relies on.
    const auto add = [&](Method method, const char *pattern, ContextHandler handler) {
        router.add(method, QString::fromLatin1(pattern), Access::Authenticated,
            withContext(context, handler));
    };
    add(Method::Get, "/api/books", library);
    add(Method::Get, "/api/books/search", search);
    add(Method::Patch, "/api/books/{}/progress", updateProgress);
    add(Method::Patch, "/api/books/{}/offline", updateOffline);
    add(Method::Delete, "/api/books/{}", removeBook);
}
