#pragma once

#include <QString>

// Where the e-mails the server "sends" go, there being no mail server: each is
// printed on the server's console and written as a file to "<data dir>/outbox",
// so whoever runs the server reads the codes where they look for them.
class Outbox
{
public:
    explicit Outbox(QString dataDir);

    QString folder() const;

    // Prints and stores one e-mail; the file name says nothing of the address.
    void send(const QString &to, const QString &subject, const QString &text) const;

private:
    QString m_dataDir;
};
