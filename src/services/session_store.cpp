/*
 * Spreads one session over separate entries of the secret store and puts it together again. Each
 * operation starts its store tasks first and awaits them afterwards, so their waiting times
 * overlap instead of adding up. An error from a store task is thrown at the await and ends the
 * operation.
 */
#include "services/session_store.h"

#include <QJsonDocument>

VeluntSessionStore::VeluntSessionStore(std::shared_ptr<SecureStore> store)
    : m_store(std::move(store))
{ }

QCoro::Task<std::optional<StoredVeluntSession>> VeluntSessionStore::readSession()
{
    // The three reads run at the same time; tasks start when created.
    auto deviceRead = m_store->read(deviceIdKey);
    auto accessRead = m_store->read(accessTokenKey);
    auto refreshRead = m_store->read(refreshTokenKey);
    auto userRead = m_store->read(userKey);
    const std::optional<QString> deviceId = co_await std::move(deviceRead);
    const std::optional<QString> access = co_await std::move(accessRead);
    const std::optional<QString> refresh = co_await std::move(refreshRead);
    const std::optional<QString> user = co_await std::move(userRead);
    if (!deviceId || deviceId->isEmpty() || !access || access->isEmpty() || !refresh
        || refresh->isEmpty())
        co_return std::nullopt;
    StoredVeluntSession session { *deviceId, *access, *refresh, std::nullopt };
    // A missing record becomes an empty text, which does not parse. That gives a null document,
    // just as damaged JSON does, and isObject turns both down along with a top-level array.
    const QJsonDocument userDocument = QJsonDocument::fromJson(user.value_or(QString()).toUtf8());
    if (userDocument.isObject())
        session.user = userDocument.object();
    co_return session;
}

QCoro::Task<> VeluntSessionStore::saveSession(QString deviceId, TokenPair pair)
{
    // The id and the pair are parameters taken by value, so they live in the coroutine until the
    // last write is done.
    auto deviceWrite = m_store->write(deviceIdKey, deviceId);
    auto accessWrite = m_store->write(accessTokenKey, pair.accessToken);
    auto refreshWrite = m_store->write(refreshTokenKey, pair.refreshToken);
    co_await std::move(deviceWrite);
    co_await std::move(accessWrite);
    co_await std::move(refreshWrite);
}

QCoro::Task<> VeluntSessionStore::saveUser(QJsonObject user)
{
    co_await m_store->write(
        userKey, QString::fromUtf8(QJsonDocument(user).toJson(QJsonDocument::Compact)));
}

QCoro::Task<> VeluntSessionStore::clearSession()
{
    // An entry that is already gone is no error for the store, so clearing twice works.
    auto accessDelete = m_store->remove(accessTokenKey);
    auto refreshDelete = m_store->remove(refreshTokenKey);
    auto userDelete = m_store->remove(userKey);
    co_await std::move(accessDelete);
    co_await std::move(refreshDelete);
    co_await std::move(userDelete);
}
