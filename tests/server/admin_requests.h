#pragma once

// What the operations tests share: staff accounts at a level, the worker
// queue's summary and its tasks as the console reads them.
#include "server/server_client.h"

#include <QJsonArray>

namespace AdminRequests {

// Gives the account that administrator level through the test route.
inline bool setAdminLevel(ApiClient &api, const QString &email, int level)
{
    return api.post(QStringLiteral("/test/admin-level"),
                  QJsonObject { { QStringLiteral("email"), email },
                      { QStringLiteral("admin_level"), level } })
               .status
        == 200;
}

// A new signed-in account at that administrator level (through the test route).
inline TestAccount staffAccount(ApiClient &api, const QString &email, int level)
{
    const TestAccount account = api.registerAccount(email);
    if (account.accessToken.isEmpty() || !setAdminLevel(api, email, level))
        qWarning("no staff account %s", qPrintable(email));
    return account;
}

inline QJsonObject workerSummary(ApiClient &api, const TestAccount &staff)
{
    return api.get(QStringLiteral("/admin/workers/summary"), staff.accessToken).object();
}

// The task among the summary's recent ones, or an empty object.
inline QJsonObject recentTask(const QJsonObject &summary, const QString &id)
{
    for (const QJsonValue &task : summary.value(QStringLiteral("recent")).toArray()) {
        if (task.toObject().value(QStringLiteral("id")).toString() == id)
            return task.toObject();
    }
    return {};
}

inline qint64 statusCount(const QJsonObject &summary, const char *status)
{
    return summary.value(QStringLiteral("statuses"))
        .toObject()
        .value(QLatin1String(status))
        .toInteger(-1);
}

} // namespace AdminRequests
