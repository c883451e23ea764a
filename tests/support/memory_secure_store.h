/*
 * Keeps values in a map that a test can fill and inspect directly. Each operation checks failing
 * first, so while it is set they all throw VeluntIoError and leave entries unchanged.
 */
#pragma once

#include "services/errors.h"
#include "services/secure_store.h"

#include <QMap>

// A secure store in memory, for tests that need to force its failures.
class MemorySecureStore : public SecureStore
{
public:
    QMap<QString, QString> entries;
    bool failing = false;

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        failIfAsked();
        // Tells a missing key, which gives nullopt, from a stored empty string.
        if (!entries.contains(key))
            co_return std::nullopt;
        co_return entries.value(key);
    }

    QCoro::Task<> write(QString key, QString value) override
    {
        failIfAsked();
        entries.insert(key, value);
        co_return;
    }

    QCoro::Task<> remove(QString key) override
    {
        failIfAsked();
        entries.remove(key);
        co_return;
    }

private:
    void failIfAsked() const
    {
        if (failing)
            throw VeluntIoError(QStringLiteral("Secure store: locked"));
    }
};
