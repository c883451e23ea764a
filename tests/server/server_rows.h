#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

// Writes rows straight into a dev server's database, for lists longer than the
// routes could build in a test's time. One transaction; answers the first
// error, or an empty text.
inline QString insertServerRows(
    const QString &dataDir, const QString &sql, const QList<QVariantList> &rows)
{
    const QString name = QStringLiteral("server-rows");
    QString error;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        database.setDatabaseName(dataDir + QStringLiteral("/velunt-devserver.sqlite"));
        database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        QSqlQuery query(database);
        if (!database.open() || !database.transaction() || !query.prepare(sql))
            error = database.lastError().text() + query.lastError().text();
        for (qsizetype row = 0; error.isEmpty() && row < rows.size(); ++row) {
            for (qsizetype index = 0; index < rows.at(row).size(); ++index)
                query.bindValue(int(index), rows.at(row).at(index));
            if (!query.exec())
                error = query.lastError().text();
        }
        if (error.isEmpty() && !database.commit())
            error = database.lastError().text();
    }
    QSqlDatabase::removeDatabase(name);
    return error;
}
