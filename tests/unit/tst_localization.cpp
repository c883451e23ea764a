/*
 * Checks the translation lookup: exact texts for chosen keys, the fallback to English for a
 * language it doesn't know, and the key itself as the answer when no text exists. Tests that must
 * hold for the whole table loop over its own key list, so a new key is covered without a new row.
 * The last test pins the size, order and uniqueness of that list, which also keeps those loops
 * from passing on an empty one.
 */
#include "core/localization.h"

#include <QSet>
#include <QTest>

class TestLocalization : public QObject
{
    Q_OBJECT

private slots:
    void exactTexts_data();
    void exactTexts();
    void everyKeyHasItsOwnTextInBothLanguages();
    void unknownLanguageFallsBackToEnglish_data();
    void unknownLanguageFallsBackToEnglish();
    void unknownKeyGivesTheKey_data();
    void unknownKeyGivesTheKey();
    void keysKeepTheirStoredOrder();
};

void TestLocalization::exactTexts_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    // Builds one row named after its input, such as "ru/welcome". The literals are read as UTF-8
    // because Cyrillic letters take more than one byte each and would be garbled as Latin-1.
    const auto row = [](const char *language, const char *key, const char *expected) {
        QTest::addRow("%s/%s", language, key)
            << QString::fromUtf8(language) << QString::fromUtf8(key) << QString::fromUtf8(expected);
    };
    row("ru", "noChatsYet", "Пока нет чатов");
    row("en", "noChatsYet", "No chats yet");
    row("ru", "welcome", "Добро пожаловать");
    // A key is not its English text: "customize" shows as "Builder" and "cloud" as "Files", so the
    // expected text has to be written out.
    row("en", "customize", "Builder");
    row("en", "cloud", "Files");
    row("ru", "cloud", "Файлы");
    row("ru", "callActive", "идёт");
    row("ru", "callEnded", "Звонок завершён");
    row("en", "auditLast24h", "24h");
    row("ru", "auditLast24h", "За 24ч");
    row("ru", "privacyDenylist", "Все, кроме выбранных");
    row("en", "noChatsHint",
        "Create the first chat and check how Velunt keeps messages on the server.");
    row("ru", "noChatsHint",
        "Создай первый чат и проверь, как Velunt держит сообщения на сервере.");
    row("en", "agreePrivacy", "I accept the Privacy Policy and personal data processing");
    row("ru", "incidentTotp", "2FA код");
    row("ru", "outboxOps", "Доставка realtime");
    row("en", "system", "System");
}

void TestLocalization::exactTexts()
{
    QFETCH(QString, language);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QCOMPARE(veluntTranslate(language, key), expected);
}

// A key missing from one language would silently show the other language's
// text; every key has distinct Russian and English texts, so this catches it.
void TestLocalization::everyKeyHasItsOwnTextInBothLanguages()
{
    for (const QString &key : veluntTranslationKeys()) {
        const QString en = veluntTranslate(QStringLiteral("en"), key);
        const QString ru = veluntTranslate(QStringLiteral("ru"), key);
        // The lookup hands back the key when it finds no text, so a result equal to the key counts
        // as missing. The message names the key that failed.
        QVERIFY2(!en.isEmpty() && en != key, qPrintable(key));
        QVERIFY2(!ru.isEmpty() && ru != key, qPrintable(key));
        QVERIFY2(en != ru, qPrintable(key));
    }
}

// Language codes must match exactly. "EN" is not taken as "en", though the result is the same, and
// "ru-RU" gives English, not Russian, so callers have to pass the bare "ru".
void TestLocalization::unknownLanguageFallsBackToEnglish_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("de") << QStringLiteral("de");
    QTest::newRow("empty") << QString();
    QTest::newRow("upper-case EN") << QStringLiteral("EN");
    QTest::newRow("ru-RU") << QStringLiteral("ru-RU");
}

void TestLocalization::unknownLanguageFallsBackToEnglish()
{
    QFETCH(QString, language);
    for (const QString &key : veluntTranslationKeys())
        QCOMPARE(veluntTranslate(language, key), veluntTranslate(QStringLiteral("en"), key));
    // The loop compares the lookup with itself and would also pass if both sides were wrong in the
    // same way; this fixed text ties the fallback to real English.
    QCOMPARE(veluntTranslate(language, QStringLiteral("chats")), QStringLiteral("Chats"));
}

void TestLocalization::unknownKeyGivesTheKey_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("key");
    for (const char *language : { "ru", "en", "de" }) {
        // Keys are matched exactly: other letter case or a trailing space makes an unknown key,
        // and an empty key gives an empty text. The quotes in the row names keep the empty key and
        // the trailing space visible.
        for (const char *key : { "noSuchKey", "", "NOCHATSYET", "noChatsYet " }) {
            QTest::addRow("%s/'%s'", language, key)
                << QString::fromLatin1(language) << QString::fromLatin1(key);
        }
    }
}

void TestLocalization::unknownKeyGivesTheKey()
{
    QFETCH(QString, language);
    QFETCH(QString, key);
    QCOMPARE(veluntTranslate(language, key), key);
}

void TestLocalization::keysKeepTheirStoredOrder()
{
    const QStringList keys = veluntTranslationKeys();
    // Adding or removing a key means changing this number.
    QCOMPARE(keys.size(), 173);
    // A set drops duplicates, so equal sizes prove that no key is listed twice.
    QCOMPARE(QSet<QString>(keys.cbegin(), keys.cend()).size(), keys.size());
    QCOMPARE(keys.first(), QStringLiteral("welcome"));
    QCOMPARE(keys.last(), QStringLiteral("close"));
    // A stretch from the middle of the table, in stored order.
    QCOMPARE(keys.mid(8, 6),
        QStringList({ QStringLiteral("books"), QStringLiteral("exchange"), QStringLiteral("forum"),
            QStringLiteral("cloud"), QStringLiteral("chats"), QStringLiteral("profile") }));
}

QTEST_GUILESS_MAIN(TestLocalization)
#include "tst_localization.moc"
