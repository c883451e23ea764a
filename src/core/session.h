#pragma once

#include "core/store.h"
#include "core/texts.h"
#include "core/velunt_platform.h"
#include "core/velunt_user.h"
#include "services/session_store.h"
#include "services/token_pair.h"
#include "services/velunt_api.h"

#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

// What every area shares: the platform services, the transport, the token pair
// and user of the signed-in session, the device's secure session store, and the
// interface language.
class VeluntSession : public VeluntStore
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Each area's store belongs to VeluntState")
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY viewChanged)
    Q_PROPERTY(QVariant user READ userValue NOTIFY viewChanged)
    Q_PROPERTY(QString language READ language NOTIFY viewChanged)
    Q_PROPERTY(QString profileName READ profileName NOTIFY viewChanged)
    Q_PROPERTY(QString profileHandle READ profileHandle NOTIFY viewChanged)
    // The texts of the current language, for views to bind to.
    Q_PROPERTY(VeluntTexts *texts READ texts CONSTANT)

public:
    explicit VeluntSession(std::shared_ptr<VeluntPlatform> platform, QObject *parent = nullptr);

    const VeluntPlatform &platform() const { return *m_platform; }
    VeluntApi &api() const { return *m_api; }
    VeluntSessionStore &sessionStore() { return m_sessionStore; }

    const std::optional<TokenPair> &tokens() const { return m_tokens; }
    const std::optional<VeluntUser> &user() const { return m_user; }
    bool signedIn() const { return m_tokens.has_value() && m_user.has_value(); }
    std::optional<QString> currentUserId() const;
    QString language() const { return m_language; }
    QString profileName() const;
    QString profileHandle() const;
    VeluntTexts *texts() const { return m_texts; }

    // These change the session without telling listeners; the caller does.
    void setTokens(std::optional<TokenPair> tokens) { m_tokens = std::move(tokens); }
    void setUser(std::optional<VeluntUser> user) { m_user = std::move(user); }
    // The texts follow the language at once; the language property waits for
    // the caller's notification.
    void adoptLanguage(const QString &code);
    // Sets the user and keeps their record beside the tokens, so that a start
    // without network can still show who is signed in.
    QCoro::Task<> rememberUser(VeluntUser user);

    Q_INVOKABLE QString t(const QString &key) const;
    // The user's choice of language, in onboarding or the settings.
    Q_INVOKABLE void setLanguage(const QString &code);

Q_SIGNALS:
    // setLanguage was called: the account keeps the choice too.
    void languageChosen(const QString &code);

private:
    QVariant userValue() const { return m_user ? QVariant::fromValue(*m_user) : QVariant(); }

    std::shared_ptr<VeluntPlatform> m_platform;
    VeluntSessionStore m_sessionStore;
    VeluntApi *m_api = nullptr;
    VeluntTexts *m_texts = nullptr;
    std::optional<TokenPair> m_tokens;
    std::optional<VeluntUser> m_user;
    QString m_language = QStringLiteral("ru");
};
