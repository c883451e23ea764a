// The privacy settings: load, save (shown at once, taken back on failure), and
// the four lists of users edited by handle.
#include "core/localization.h"
#include "features/security/security_store.h"
#include "features/security/security_text.h"
#include "services/errors.h"

#include <QPointer>

namespace {

using IdList = QStringList VeluntPrivacySettings::*;

// The member a list kind names; nothing for an unknown kind.
IdList listOfKind(const QString &kind)
{
    // The kinds are matched exactly, including case, and each gives a pointer to a member, so one
    // piece of code can read or edit whichever list was named.
    if (kind == QLatin1String("lastSeenAllow"))
        return &VeluntPrivacySettings::lastSeenAllowUserIds;
    if (kind == QLatin1String("lastSeenDeny"))
        return &VeluntPrivacySettings::lastSeenDenyUserIds;
    if (kind == QLatin1String("messageAllow"))
        return &VeluntPrivacySettings::messageAllowUserIds;
    if (kind == QLatin1String("messageDeny"))
        return &VeluntPrivacySettings::messageDenyUserIds;
    // A null member pointer tests false, and callers must test it before applying it to a settings
    // object.
    return nullptr;
}

// The hit whose username is the handle (without "@"s, any letter case), else the first.
const VeluntUserSearchResult &chooseHit(
    const QList<VeluntUserSearchResult> &hits, const QString &handle)
{
    // Throwing here also guarantees that hits.first() below has an element to return.
    if (hits.isEmpty())
        throw VeluntStateError(QStringLiteral("User not found"));
    // An exact match wins over the order of the hits: for the handle "bob", hits "bobby" and "Bob"
    // give the second. The returned reference points into hits, so it must be copied before that
    // list goes away.
    for (const VeluntUserSearchResult &hit : hits) {
        if (SecurityText::bareHandle(hit.usernameText()).toLower() == handle.toLower())
            return hit;
    }
    return hits.first();
}

} // namespace

QCoro::Task<> SecurityStore::refreshPrivacy(bool silent)
{
    if (!m_session.signedIn())
        co_return;
    // A silent refresh shows no busy state and keeps the old notice until the answer arrives.
    if (!silent) {
        m_privacyBusy = true;
        m_privacyNotice.clear();
        notifyListeners();
    }
    const QPointer<SecurityStore> alive(this);
    try {
        VeluntPrivacySettings settings = co_await m_api.profilePrivacy();
        if (!alive)
            co_return;
        m_account.setPrivacySettings(std::move(settings));
        m_privacyNotice.clear();
    } catch (const std::exception &error) {
        if (!alive)
            co_return;
        m_privacyNotice = QStringLiteral("Privacy settings unavailable: ") + errorText(error);
    }
    // Both paths have checked alive since the wait, and nothing suspends in between, so the
    // members can be used here.
    m_privacyBusy = false;
    notifyListeners();
}

QCoro::Task<bool> SecurityStore::updatePrivacy(VeluntPrivacySettings settings)
{
    // One save at a time: a second call while busy returns false and changes nothing, so it cannot
    // take an unsaved state for the one to go back to.
    if (!m_session.signedIn() || m_privacyBusy)
        co_return false;
    // Copied before the new settings are shown, because the catch block puts this copy back.
    const VeluntPrivacySettings previous = m_account.privacySettings();
    m_account.setPrivacySettings(settings);
    m_privacyBusy = true;
    m_privacyNotice.clear();
    notifyListeners();
    const QPointer<SecurityStore> alive(this);
    bool saved = false;
    try {
        VeluntPrivacySettings stored = co_await m_api.updateProfilePrivacy(settings);
        if (!alive)
            co_return false;
        // The server's answer replaces the settings shown early, so any value it adjusted becomes
        // visible.
        m_account.setPrivacySettings(std::move(stored));
        co_await reloadUser();
        m_privacyNotice = QStringLiteral("Privacy settings saved");
        saved = true;
    } catch (const std::exception &error) {
        if (!alive)
            co_return false;
        m_account.setPrivacySettings(previous);
        m_privacyNotice = QStringLiteral("Privacy update failed: ") + errorText(error);
    }
    if (!alive)
        co_return saved;
    m_privacyBusy = false;
    notifyListeners();
    co_return saved;
}

QCoro::Task<bool> SecurityStore::_updatePrivacyList(
    QString kind, std::function<QStringList(const QStringList &)> change)
{
    // Edits a copy of the whole settings, read at the moment of saving, so a change made while a
    // user search was running is not lost. An unknown kind leaves the copy as it was, and it is
    // still saved.
    VeluntPrivacySettings settings = m_account.privacySettings();
    if (const IdList list = listOfKind(kind))
        settings.*list = change(settings.*list);
    const bool saved = co_await updatePrivacy(std::move(settings));
    co_return saved;
}

QCoro::Task<> SecurityStore::removePrivacyUserFromList(QString kind, QString userId)
{
    if (m_privacyBusy)
        co_return;
    // Named, not a temporary inside co_await: GCC 12 frees such captures twice.
    const std::function<QStringList(const QStringList &)> dropUser
        = [userId](const QStringList &ids) {
              // removeAll takes out repeated entries too: dropping "a" from "a", "b", "a" leaves
              // "b".
              QStringList kept = ids;
              kept.removeAll(userId);
              return kept;
          };
    co_await _updatePrivacyList(kind, dropUser);
}

QCoro::Task<> SecurityStore::addPrivacyUserToList(QString kind, QString handle)
{
    // The handle is reduced first, so input with nothing left after that ends here without a
    // search or a notice.
    const QString bare = SecurityText::bareHandle(handle);
    if (bare.isEmpty() || m_privacyBusy)
        co_return;
    // Held during the search so that no other privacy edit starts before the user is found.
    m_privacyBusy = true;
    m_privacyNotice.clear();
    notifyListeners();
    const QPointer<SecurityStore> alive(this);
    // Declared outside the try block and assigned by copy, since chooseHit returns a reference
    // into a list that dies with that block.
    VeluntUserSearchResult hit;
    try {
        const QList<VeluntUserSearchResult> hits = co_await m_api.searchUsers(bare);
        if (!alive)
            co_return;
        hit = chooseHit(hits, bare);
    } catch (const std::exception &error) {
        if (!alive)
            co_return;
        m_privacyNotice = QStringLiteral("Privacy list update failed: ") + errorText(error);
        m_privacyBusy = false;
        notifyListeners();
        co_return;
    }
    // updatePrivacy refuses to run while the flag is set. Tasks start at once, so it sets the flag
    // again before anything suspends.
    m_privacyBusy = false; // quietly, so the save can start
    const std::function<QStringList(const QStringList &)> addUser
        = [id = hit.id](const QStringList &ids) {
              // Works on a copy and tidies old duplicates as well: adding "b" to "a", "b", "a"
              // gives "a", "b", and adding "c" gives "a", "b", "c".
              QStringList added = ids;
              added.removeDuplicates();
              if (!added.contains(id))
                  added.append(id);
              return added;
          };
    const bool saved = co_await _updatePrivacyList(kind, addUser);
    // Replaces the general "saved" notice from updatePrivacy with one naming the user. After a
    // failed save the failure notice stays.
    if (alive && saved) {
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
    // The returned task is dropped, but the coroutine runs on, and updatePrivacy reports the
    // outcome through the notice. While another save is busy the call has no effect.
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
    // Any mode not matched above, an empty one included, gets the "everyone" label.
    return m_session.t(QStringLiteral("privacyEveryone"));
}

QStringList SecurityStore::privacyList(const QString &kind) const
{
    const IdList list = listOfKind(kind);
    // An unknown kind gives an empty list, the same as a known list without users.
    return list ? m_account.privacySettings().*list : QStringList();
}
