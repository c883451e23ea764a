/*
 * Holds the state of the signed-in session and connects the transport to the secure store, so that
 * the API object saves and clears tokens through callbacks into m_sessionStore. rememberUser and
 * adoptLanguage change the state silently and leave notifying to the caller, while setLanguage
 * notifies by itself.
 */
#include "core/session.h"

#include "core/localization.h"

// platform must not be null: it is dereferenced here. m_sessionStore is built from m_platform, so
// m_platform must stay declared before it.
VeluntSession::VeluntSession(std::shared_ptr<VeluntPlatform> platform, QObject *parent)
    : VeluntStore(parent)
    , m_platform(std::move(platform))
    , m_sessionStore(m_platform->secureStore)
{
    m_api = new VeluntApi(
        m_platform->serverBaseUrl,
        [this](QString deviceId, TokenPair pair) {
            return m_sessionStore.saveSession(std::move(deviceId), std::move(pair));
        },
        [this] { return m_sessionStore.clearSession(); }, this);
    m_texts = new VeluntTexts(m_language, this);
}

std::optional<QString> VeluntSession::currentUserId() const
{
    return m_user ? std::optional<QString>(m_user->id) : std::nullopt;
}

QString VeluntSession::profileName() const
{
    return m_user ? m_user->displayName() : QStringLiteral("Velunt user");
}

QString VeluntSession::profileHandle() const
{
    return m_user ? m_user->displayHandle() : QStringLiteral("@username");
}

QCoro::Task<> VeluntSession::rememberUser(VeluntUser user)
{
    // Set before the await, so the user is current while the record is being written.
    m_user = user;
    try {
        co_await m_sessionStore.saveUser(user.toJson());
    } catch (const std::exception &) {
        // Only an offline start reads the record back; failing to keep it must
        // not fail the sign-in that brought it.
    }
}

QString VeluntSession::t(const QString &key) const
{
    return veluntTranslate(m_language, key);
}

void VeluntSession::adoptLanguage(const QString &code)
{
    m_language = code;
    m_texts->setLanguage(code);
}

void VeluntSession::setLanguage(const QString &code)
{
    adoptLanguage(code);
    notifyListeners();
    Q_EMIT languageChosen(code);
}
