/*
 * Delivers a mail by writing it to a text file in the data directory's outbox folder and echoing
 * it to standard output. A failed write shows only in the printed line, as send returns nothing.
 */
#include "areas/auth/outbox.h"

#include "engine/secrets.h"

#include <QDateTime>
#include <QDir>
#include <QSaveFile>

#include <cstdio>

Outbox::Outbox(QString dataDir)
    : m_dataDir(std::move(dataDir))
{ }

QString Outbox::folder() const
{
    return QDir(m_dataDir).filePath(QStringLiteral("outbox"));
}

void Outbox::send(const QString &to, const QString &subject, const QString &text) const
{
    const QString stamp
        = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    const QString path = QDir(folder()).filePath(
        stamp + QLatin1Char('-') + Secrets::newId().left(8) + QStringLiteral(".txt"));
    const QString mail = QStringLiteral("To: %1\nSubject: %2\n\n%3\n").arg(to, subject, text);
    QDir().mkpath(folder());
    // QSaveFile puts the file under its final name only on commit, so a reader of the folder does
    // not meet a half-written mail.
    QSaveFile file(path);
    const bool stored
        = file.open(QIODevice::WriteOnly) && file.write(mail.toUtf8()) >= 0 && file.commit();
    std::fprintf(stdout, "velunt-devserver: e-mail to %s: %s: %s (%s)\n", qPrintable(to),
        qPrintable(subject), qPrintable(text),
        stored ? qPrintable(QStringLiteral("saved in ") + path) : "not saved");
    std::fflush(stdout);
}
