/*
 * Finds or creates the chats an account starts in, looking each up by its seed key so that
 * repeated calls end in the same chats. joinStartingChats joins the community chat first and then,
 * if there is a demo account, makes the direct chat with it. Lookup, creation and joining are
 * separate statements.
 */
#include "areas/chats/starting_chats.h"

#include "areas/chats/chats.h"
#include "areas/server_context.h"

namespace {

const QString communitySeedKey = QStringLiteral("community");
const QString communityTitle = QStringLiteral("Velunt Community");

// The seed key of the direct chat of two accounts, the same whichever comes first.
QString directSeedKey(const QString &oneId, const QString &otherId)
{
    // Accounts "b" and "a" give "direct:a:b" in either order.
    return QStringLiteral("direct:%1:%2").arg(std::min(oneId, otherId), std::max(oneId, otherId));
}

void ensureDirectChat(Chats &chats, const QString &oneId, const QString &otherId)
{
    const QString key = directSeedKey(oneId, otherId);
    // A chat found by its key is left as it is; members are joined only right after creation.
    if (chats.findBySeedKey(key))
        return;
    const QString chatId = chats.create(QStringLiteral("direct"), QString(), key);
    chats.join(chatId, oneId);
    chats.join(chatId, otherId);
}

} // namespace

QString communityChat(Chats &chats)
{
    if (const std::optional<QString> existing = chats.findBySeedKey(communitySeedKey))
        return *existing;
    return chats.create(QStringLiteral("group"), communityTitle, communitySeedKey);
}

std::optional<UserRecord> demoAccount(const ServerContext &context)
{
    if (!context.options.seedDemo)
        return std::nullopt;
    return context.users.findByEmail(normalizeEmail(context.options.demoEmail));
}

bool joinStartingChats(ServerContext &context, const QString &userId)
{
    const bool joined = context.chats.join(communityChat(context.chats), userId);
    const std::optional<UserRecord> demo = demoAccount(context);
    if (demo && demo->id != userId)
        ensureDirectChat(context.chats, demo->id, userId);
    // Reports the community chat only; a new direct chat does not change the result.
    return joined;
}
