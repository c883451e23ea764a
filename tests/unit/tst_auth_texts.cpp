// The user texts of refused requests, the e-mail code answer and legal texts.
#include "core/refusal_text.h"
#include "features/account/auth_records.h"
#include "services/errors.h"

#include <QJsonDocument>
#include <QtTest>

// Feeds raw JSON, as a server would send it, through the parsing and wording code and compares the
// outcome with the exact text or value expected. The refusal and code-answer tests are tables: a
// _data slot lists JSON next to its expected result, and the namesake slot parses one row at a
// time. The legal texts are compared by how they begin or end, for several languages. The tests
// share no state, need no server and can run in any order.
class AuthTextsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void authErrorMessage_data();
    void authErrorMessage();
    void emailCodeResult_data();
    void emailCodeResult();
    void legalTextsFollowTheLanguage();
};

void AuthTextsTest::authErrorMessage_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("detail"); // JSON of the detail; empty: none
    QTest::addColumn<QString>("text");

    // Object details: the code is "code", else "detail".
    QTest::newRow("invalid credentials") << 401 << QByteArray(R"({"code":"invalid_credentials"})") << "Invalid email or password.";
    QTest::newRow("invalid credentials, reset") << 401 << QByteArray(R"({"code":"invalid_credentials","reset_recommended":true})") << "Invalid email or password. Password reset is recommended.";
    // The advice to reset needs a JSON true. The string "yes" does not count, so the plain
    // sentence stays.
    QTest::newRow("reset only when true") << 401 << QByteArray(R"({"code":"invalid_credentials","reset_recommended":"yes"})") << "Invalid email or password.";
    QTest::newRow("cooldown with wait") << 429 << QByteArray(R"({"code":"cooldown_active","retry_after_seconds":42})") << "Please wait before requesting another code. Wait 42s.";
    QTest::newRow("cooldown without wait") << 429 << QByteArray(R"({"code":"cooldown_active"})") << "Please wait before requesting another code.";
    // For this code the wait takes the place of "Please try later." instead of following it,
    // unlike the cooldown, which keeps its sentence and adds the wait.
    QTest::newRow("rate limited with wait") << 429 << QByteArray(R"({"code":"rate_limited","retry_after_seconds":5})") << "Too many requests. Wait 5s.";
    QTest::newRow("rate limited") << 429 << QByteArray(R"({"code":"rate_limited"})") << "Too many requests. Please try later.";
    QTest::newRow("code requests locked") << 429 << QByteArray(R"({"code":"email_code_locked","retry_after_seconds":600})") << "Too many code requests. Velunt paused new codes for this email. Wait 600s.";
    QTest::newRow("code attempts locked") << 429 << QByteArray(R"({"code":"email_code_attempts_locked"})") << "Too many wrong codes. Request a fresh code later.";
    QTest::newRow("password attempts locked") << 429 << QByteArray(R"({"code":"password_attempts_locked","retry_after_seconds":900})") << "Too many password attempts. Try again later or reset password. Wait 900s.";
    QTest::newRow("code under detail") << 401 << QByteArray(R"({"detail":"invalid_credentials"})") << "Invalid email or password.";
    // A code without a wording of its own is shown as it came, so the user still sees something
    // specific.
    QTest::newRow("unknown code") << 409 << QByteArray(R"({"code":"quota_exceeded"})") << "quota_exceeded";
    // A numeric code is turned into text, and does not count as a missing one.
    QTest::newRow("numeric code") << 409 << QByteArray(R"({"code":17})") << "17";
    // With neither "code" nor "detail" in the object, the whole object is shown as compact JSON.
    QTest::newRow("no code at all") << 400 << QByteArray(R"({"field":"email"})") << R"({"field":"email"})";
    // Other details.
    QTest::newRow("email taken") << 409 << QByteArray(R"("email_taken")") << "This email is already registered.";
    QTest::newRow("invalid code") << 400 << QByteArray(R"("invalid_code")") << "The email code is invalid or expired.";
    QTest::newRow("password mismatch") << 400 << QByteArray(R"("password_mismatch")") << "Passwords do not match.";
    QTest::newRow("cooldown text") << 429 << QByteArray(R"("cooldown_active")") << "Please wait before requesting another code.";
    QTest::newRow("username taken") << 409 << QByteArray(R"("username_taken")") << "This username is already taken.";
    QTest::newRow("reserved username") << 403 << QByteArray(R"("root_username_reserved")") << "@Dormaven is reserved for the owner email.";
    // Only without a detail does the status number reach the text.
    QTest::newRow("no detail") << 502 << QByteArray() << "Request failed with status 502.";
    QTest::newRow("other text") << 400 << QByteArray(R"("two_factor_required")") << "two_factor_required";
    QTest::newRow("list detail") << 422 << QByteArray(R"([1,"a"])") << R"([1,"a"])";
    QTest::newRow("number detail") << 400 << QByteArray("7") << "7";
}

void AuthTextsTest::authErrorMessage()
{
    QFETCH(int, status);
    QFETCH(QByteArray, detail);
    QFETCH(QString, text);
    QJsonValue value;
    // The detail may be a bare string or number, so it is wrapped in brackets to give the document
    // an array at its top: "email_taken" is parsed as a list of one and taken out again. An empty
    // column leaves the value null, which stands for no detail.
    if (!detail.isEmpty())
        value = QJsonDocument::fromJson('[' + detail + ']').array().first();
    // The header's retry-after never shows in these texts.
    const VeluntApiException error(status, value, std::chrono::seconds(99));
    // The leading colons are needed because this slot has the same name as the free function and
    // hides it. As no expected text contains 99, a wait taken from the exception would fail the
    // rows.
    QCOMPARE(::authErrorMessage(error), text);
}

void AuthTextsTest::emailCodeResult_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<qint64>("retryAfter");
    QTest::addColumn<qint64>("attemptsLeft");
    QTest::addColumn<QString>("devCode"); // "-" for none

    // A fractional wait loses its fraction: 60.9 becomes 60 seconds.
    QTest::newRow("full") << QByteArray(R"({"retry_after_seconds":60.9,"attempts_left_before_lockout":4,"dev_code":"123456"})") << qint64(60) << qint64(4) << "123456";
    QTest::newRow("defaults") << QByteArray("{}") << qint64(30) << qint64(0) << "-";
    // A wait of 0 that was sent is kept and not replaced by the default of 30. A null dev_code
    // reads as absent.
    QTest::newRow("zero wait") << QByteArray(R"({"retry_after_seconds":0,"dev_code":null})") << qint64(0) << qint64(0) << "-";
}

void AuthTextsTest::emailCodeResult()
{
    QFETCH(QByteArray, json);
    QFETCH(qint64, retryAfter);
    QFETCH(qint64, attemptsLeft);
    QFETCH(QString, devCode);
    const EmailCodeResult result = EmailCodeResult::fromJson(QJsonDocument::fromJson(json).object());
    QCOMPARE(result.retryAfter.count(), retryAfter);
    QCOMPARE(result.attemptsLeftBeforeLockout, attemptsLeft);
    // The dash makes a missing code comparable and keeps it apart from an empty one.
    QCOMPARE(result.devCode.value_or(QStringLiteral("-")), devCode);
}

void AuthTextsTest::legalTextsFollowTheLanguage()
{
    QVERIFY(termsPreview(QStringLiteral("en")).startsWith(QStringLiteral("Velunt is a public service")));
    QVERIFY(privacyPreview(QStringLiteral("en")).endsWith(QStringLiteral("before final public launch.")));
    // "de" gets the same Russian text as "ru", so the fallback for a language without its own text
    // is Russian, not English.
    for (const QString &language : {QStringLiteral("ru"), QStringLiteral("de")}) {
        QVERIFY(termsPreview(language).startsWith(QStringLiteral("Velunt - публичный сервис")));
        QVERIFY(privacyPreview(language).startsWith(QStringLiteral("Velunt обрабатывает")));
    }
    // A dev_code of the wrong type is refused with an exception, while a null or missing one is
    // accepted.
    QVERIFY_THROWS_EXCEPTION(VeluntFormatError,
        EmailCodeResult::fromJson(QJsonDocument::fromJson(R"({"dev_code":5})").object()));
}

QTEST_GUILESS_MAIN(AuthTextsTest)
#include "tst_auth_texts.moc"
