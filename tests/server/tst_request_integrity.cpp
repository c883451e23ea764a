// A request either does all it set out to do or leaves no trace, whatever it
// leaves out or slips in.

#include "server/server_client.h"
#include "support/devserver_process.h"
#include "support/test_support.h"

#include <QTest>

class RequestIntegrityTest : public QObject
{
    Q_OBJECT

private:
    QString newEmail(const QString &name)
    {
        return QStringLiteral("%1.%2@integrity.test").arg(name).arg(++m_accounts);
    }

    QStringList chatTitles(const TestAccount &account)
    {
        QStringList titles;
        for (const QJsonValue &chat :
            m_api.get(QStringLiteral("/chats"), account.accessToken).array())
            titles.append(chat.toObject().value(QStringLiteral("title")).toString());
        return titles;
    }

    DevServerProcess m_server { { QStringLiteral("--test-mode") } };
    ApiClient m_api;
    int m_accounts = 0;

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        m_api.setBaseUrl(m_server.baseUrl());
    }

    void aRequestThatFailsUnexpectedlyLeavesNoWrites()
    {
        const TestAccount alice = m_api.registerAccount(newEmail(QStringLiteral("alice")));
        QVERIFY(!alice.accessToken.isEmpty());
        const auto testChat = [&](const QString &title, bool fail) {
            return m_api.post(QStringLiteral("/test/chats"),
                QJsonObject { { QStringLiteral("title"), title },
                    { QStringLiteral("member_emails"), QJsonArray { alice.email } },
                    { QStringLiteral("fail_after_writes"), fail } });
        };
        const Reply failed = testChat(QStringLiteral("Half done"), true);
        QCOMPARE(failed.status, 500);
        QCOMPARE(failed.detail().toString(), QStringLiteral("internal_error"));
        QCOMPARE(testChat(QStringLiteral("Done"), false).status, 200);
        const QStringList titles = chatTitles(alice);
        QVERIFY2(titles.contains(QStringLiteral("Done")), qPrintable(titles.join(u',')));
        QVERIFY2(!titles.contains(QStringLiteral("Half done")), qPrintable(titles.join(u',')));
    }
};

QTEST_GUILESS_MAIN(RequestIntegrityTest)
#include "tst_request_integrity.moc"
