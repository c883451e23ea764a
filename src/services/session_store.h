#pragma once

#include "services/secure_store.h"
#include "services/token_pair.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

#include <memory>
#include <optional>

struct StoredVeluntSession
{
    QString deviceId;
    QString accessToken;
    QString refreshToken;
    // The signed-in user as the server last described them, when kept.
    std::optional<QJsonObject> user;
};

// The one thing the client keeps between runs: the session, made of the device
// id, the token pair and the signed-in user's record (so a start without network
// can show who is signed in), in the OS secret store. Store errors reach the caller.
class VeluntSessionStore
{
public:
    static inline const QString deviceIdKey = QStringLiteral("velunt.device_id");
    static inline const QString accessTokenKey = QStringLiteral("velunt.access_token");
    static inline const QString refreshTokenKey = QStringLiteral("velunt.refresh_token");
    static inline const QString userKey = QStringLiteral("velunt.user");

    explicit VeluntSessionStore(std::shared_ptr<SecureStore> store);

    // None unless the device id and both tokens are present and non-empty; a
    // missing or unreadable user record leaves only the user out.
    QCoro::Task<std::optional<StoredVeluntSession>> readSession();
    QCoro::Task<> saveSession(QString deviceId, TokenPair pair);
    QCoro::Task<> saveUser(QJsonObject user);
    // Deletes the tokens and the user record; the device id entry stays.
    QCoro::Task<> clearSession();

private:
    std::shared_ptr<SecureStore> m_store;
};
