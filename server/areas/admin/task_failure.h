#pragma once

#include <QString>

#include <stdexcept>

// Why a background task failed, as the worker queue records it. A recoverable
// failure (the disk, a timeout, the database busy) is tried again later; a
// blocked one (the input itself is wrong, or gone) will fail the same way
// every time, so it waits for an operator to quarantine it.
class TaskFailure : public std::runtime_error
{
public:
    TaskFailure(QString category, bool recoverable, const QString &message)
        : std::runtime_error(message.toStdString())
        , category(std::move(category))
        , recoverable(recoverable)
    { }

    static TaskFailure io(const QString &message)
    {
        return { QStringLiteral("io"), true, message };
    }
    static TaskFailure timeout(const QString &message)
    {
        return { QStringLiteral("timeout"), true, message };
    }
    static TaskFailure badInput(const QString &message)
    {
        return { QStringLiteral("bad_input"), false, message };
    }
    static TaskFailure notFound(const QString &message)
    {
        return { QStringLiteral("not_found"), false, message };
    }
    static TaskFailure integrity(const QString &message)
    {
        return { QStringLiteral("integrity"), false, message };
    }

    QString category;
    bool recoverable;
};
