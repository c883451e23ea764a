// The privacy settings: load, save (shown at once, taken back on failure), and
// the four lists of users edited by handle.
#include "core/localization.h"
#include "features/security/security_store.h"
#include "features/security/security_text.h"
#include "services/errors.h"

namespace {

using IdList = QStringList VeluntPrivacySettings::*;

// The member a list kind names; nothing for an unknown kind.
IdList listOfKind(const QString &kind)
{
    // A pointer to member serves both directions: privacyList reads through it and
    // _updatePrivacyList writes through it, so the kinds are spelled out in one place. The match
    // is exact and case-sensitive.
    if (kind == QLatin1String("lastSeenAllow"))
        return &VeluntPrivacySettings::lastSeenAllowUserIds;
    if (kind == QLatin1String("lastSeenDeny"))
        return &VeluntPrivacySettings::lastSeenDenyUserIds;
    if (kind == QLatin1String("messageAllow"))
        return &VeluntPrivacySettings::messageAllowUserIds;
    if (kind == QLatin1String("messageDeny"))
        return &VeluntPrivacySettings::messageDenyUserIds;
    // A null member pointer tests as false, which is how both callers notice an unknown kind.
    return nullptr;
}

// The hit whose username is the handle (without "@"s, any letter case), else the first.
const VeluntUserSearchResult &chooseHit(
    const QList<VeluntUserSearchResult> &hits, const QString &handle)
{
    // Keeps first() below from running on an empty list. The throw ends the search step, and the
    // text reaches the privacy notice.
    if (hits.isEmpty())
        throw VeluntStateError(QStringLiteral("User not found"));
    // An exact match beats the server's order: for "ann", hits "anna" and "Ann" give "Ann",
    // although "anna" comes first. The result refers into hits, so the caller must copy it while
    // the list lives.
    for (const VeluntUserSearchResult &hit : hits) {
        if (SecurityText::bareHandle(hit.usernameText()).toLower() == handle.toLower())
            return hit;
    }
    return hits.first();
}

} // namespace

QCoro::Task<> SecurityStore::refreshPrivacy(bool silent)
{
    const auto steps = [&]() -> QCoro::Task<> {
        m_account.setPrivacySettings(co_await whileAlive(this, m_api.profilePrivacy()));
    };
    Operation refresh = securityOperation(QStringLiteral("Privacy settings unavailable: "));
    refresh.guard = OperationGuard::signedIn(m_session);
    refresh.skipWhileBusy = false;
    refresh.silent = silent;
    refresh.successNotice = QString();
    co_await runOperation(*this, privacyStatus(), std::move(refresh), steps);
}

QCoro::Task<bool> SecurityStore::updatePrivacy(VeluntPrivacySettings settings)
{
    // Copied before the operation starts, because onStart overwrites the account's settings and
    // the catch below needs the old ones.
    const VeluntPrivacySettings previous = m_account.privacySettings();
    const auto steps = [&]() -> QCoro::Task<> {
        try {
            // The server's answer replaces the settings shown early, so the account ends up with
            // what was stored, not with what was sent.
            m_account.setPrivacySettings(
                co_await whileAlive(this, m_api.updateProfilePrivacy(settings)));
            co_await reloadUser();
        } catch (const std::exception &) {
            m_account.setPrivacySettings(previous);
            // Rethrown after the roll-back so that runOperation still sees the failure, reports it
            // and returns false.
            throw;
        }
    };
    Operation update = signedInOperation(QStringLiteral("Privacy update failed: "));
    // Shown at once: the switch moves before the server answers.
    update.onStart = [&] { m_account.setPrivacySettings(settings); };
    update.successNotice = QStringLiteral("Privacy settings saved");
    co_return co_await runOperation(*this, privacyStatus(), std::move(update), steps);
}

QCoro::Task<bool> SecurityStore::_updatePrivacyList(
    QString kind, std::function<QStringList(const QStringList &)> change)
{
    // The change is made on a copy. The account's settings move when updatePrivacy starts, which
    // keeps its "previous" value untouched by this edit.
    VeluntPrivacySettings settings = m_account.privacySettings();
    if (const IdList list = listOfKind(kind))
        settings.*list = change(settings.*list);
    const bool saved = co_await updatePrivacy(std::move(settings));
    co_return saved;
}

QCoro::Task<> SecurityStore::removePrivacyUserFromList(QString kind, QString userId)
{
    // Checked before the list is read, so a removal during another privacy operation does nothing
    // and leaves no notice.
    if (m_privacyBusy)
        co_return;
    // Named, not a temporary inside co_await: GCC 12 frees such captures twice.
    const std::function<QStringList(const QStringList &)> dropUser
        = [userId](const QStringList &ids) {
              QStringList kept = ids;
              // Drops repeated entries as well: removing "a" from [a, b, a] leaves [b].
              kept.removeAll(userId);
              return kept;
          };
    co_await _updatePrivacyList(kind, dropUser);
}

// The handle is looked up first, behind the privacy flag; the save that
// follows is a privacy update of its own.
QCoro::Task<> SecurityStore::addPrivacyUserToList(QString kind, QString handle)
{
    const QString bare = SecurityText::bareHandle(handle);
    // A handle with nothing left after stripping ends here, without a request or a notice.
    if (bare.isEmpty())
        co_return;
    // Lives in this frame because the search step fills it and the code after the operation still
    // needs its id and name.
    VeluntUserSearchResult hit;
    const auto search = [&]() -> QCoro::Task<> {
        // The awaited list is a temporary that lasts until the end of this statement, so the hit
        // is copied before the reference to it would dangle.
        hit = chooseHit(co_await whileAlive(this, m_api.searchUsers(bare)), bare);
    };
    // On false the failure is already in the privacy notice, and there is no id to add.
    if (!co_await runOperation(*this, privacyStatus(),
            securityOperation(QStringLiteral("Privacy list update failed: ")), search))
        co_return;
    const std::function<QStringList(const QStringList &)> addUser
        = [id = hit.id](const QStringList &ids) {
              // Repeats are removed before the id is looked for, and the order is kept: [a, b, a]
              // with b added gives [a, b], with c added [a, b, c].
              QStringList added = ids;
              added.removeDuplicates();
              if (!added.contains(id))
                  added.append(id);
              return added;
          };
    if (co_await _updatePrivacyList(kind, addUser)) {
        // Replaces the general "saved" notice of updatePrivacy. That operation has already ended,
        // so the listeners must be told again here. A failed save skips this and keeps its own
        // notice.
        m_privacyNotice = hit.displayName() + QStringLiteral(" added");
        notifyListeners();
    }
}

void SecurityStore::startSetPrivacyMode(const QString &area, const QString &mode)
{
    VeluntPrivacySettings::Changes changes;
    if (area == QLatin1String("lastSeen"))
        changes.lastSeenMode = mode;
    else if (area == QLatin1String("message"))
        changes.messageMode = mode;
    // The task is not awaited. updatePrivacy takes the settings by value, so its coroutine owns
    // them after this function returns, and a failure shows in the privacy notice.
    updatePrivacy(m_account.privacySettings().copyWith(changes));
}

void SecurityStore::startSetAllowServiceMessages(bool allow)
{
    VeluntPrivacySettings::Changes changes;
    changes.allowServiceMessages = allow;
    updatePrivacy(m_account.privacySettings().copyWith(changes));
}

QString SecurityStore::privacyModeLabel(const QString &mode) const
{
    if (mode == QLatin1String("nobody"))
        return m_session.t(QStringLiteral("privacyNobody"));
    if (mode == QLatin1String("allowlist"))
        return m_session.t(QStringLiteral("privacyAllowlist"));
    if (mode == QLatin1String("denylist"))
        return m_session.t(QStringLiteral("privacyDenylist"));
    if (mode == QLatin1String("mutual_chats"))
        return m_session.t(QStringLiteral("privacyMutualChats"));
    // Also the answer for an empty mode or one not listed above.
    return m_session.t(QStringLiteral("privacyEveryone"));
}

QStringList SecurityStore::privacyList(const QString &kind) const
{
    const IdList list = listOfKind(kind);
    // Reads the account's current settings, so during a save this already shows the new list, and
    // the old one again if the save fails.
    return list ? m_account.privacySettings().*list : QStringList();
}
