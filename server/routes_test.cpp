// Routes for integration tests, added only when the server runs with
// --test-mode; without it their paths answer 404 like any unknown path. They
// take no token and skip the checks a real client goes through, so a test can
// set up what would otherwise need a second device or a mailbox:
//
//   POST /api/test/totp {"email"}
//     Switches TOTP on for the account with a fresh secret and answers
//     {"secret": "<Base32>"}, so the test can compute valid codes. This is the
//     only place the server ever hands out a TOTP secret.
//
//   POST /api/test/chats {"title", "member_emails": [...]}
//     Creates a group chat whose members are exactly those accounts and answers
//     the chat object as the first of them sees it.

#include "api_router.h"
#include "chats.h"
#include "database.h"
#include "routes.h"
#include "second_factors.h"
#include "users.h"

#include <QJsonArray>

namespace {

using Method = ApiRouter::Method;

UserRecord accountOf(ServerContext &context, const QJsonValue &email)
{
    const std::optional<UserRecord> user
        = context.users.findByEmail(normalizeEmail(email.toString()));
    if (!email.isString() || !user)
        throw ApiError(422, QStringLiteral("unknown_email"));
    return *user;
}

ApiReply enableTotp(ServerContext &context, const ApiRequest &request)
{
    const UserRecord user = accountOf(context, request.body.value(QStringLiteral("email")));
    return QJsonObject { { QStringLiteral("secret"), context.secondFactors.enableTotp(user.id) } };
}

ApiReply createChat(ServerContext &context, const ApiRequest &request)
{
    const QString title = Body::requiredText(request.body, QStringLiteral("title")).trimmed();
    if (title.isEmpty() || title.size() > Chats::maxTitleLength)
        throw ApiError(422, QStringLiteral("invalid_title"));
    QStringList memberIds;
    for (const QJsonValue &email :
        Body::optionalList(request.body, QStringLiteral("member_emails")))
        memberIds.append(accountOf(context, email).id);
    if (memberIds.isEmpty())
        throw ApiError(422, QStringLiteral("invalid_member_emails"));

    Transaction transaction(context.database);
    const QString chatId = context.chats.create(QStringLiteral("group"), title);
    for (const QString &memberId : std::as_const(memberIds))
        context.chats.join(chatId, memberId);
    transaction.commit();
    return context.chats.summaryFor(chatId, memberIds.first());
}

} // namespace

void addTestRoutes(ApiRouter &router, ServerContext &context)
{
    router.add(Method::Post, QStringLiteral("/api/test/totp"), Access::Public,
        withContext(context, enableTotp));
    router.add(Method::Post, QStringLiteral("/api/test/chats"), Access::Public,
        withContext(context, createChat));
}
