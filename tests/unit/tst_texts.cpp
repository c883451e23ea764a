#include "core/localization.h"
#include "core/texts.h"

#include <QMetaProperty>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <vector>

namespace {

// Watches the change signal of every text on the map.
class TextWatch
{
public:
    explicit TextWatch(VeluntTexts &texts)
    {
        const QMetaObject *meta = texts.metaObject();
        for (const QString &key : veluntTranslationKeys()) {
            const QMetaProperty property = meta->property(meta->indexOfProperty(key.toUtf8()));
            spies.emplace_back(key, std::make_unique<QSignalSpy>(&texts, property.notifySignal()));
        }
    }

    // The keys whose text announced a change, each as often as it did.
    QStringList changed() const
    {
        QStringList keys;
        for (const auto &[key, spy] : spies)
            for (qsizetype i = 0; i < spy->count(); ++i)
                keys.append(key);
        return keys;
    }

private:
    std::vector<std::pair<QString, std::unique_ptr<QSignalSpy>>> spies;
};

} // namespace

class TestTexts : public QObject
{
    Q_OBJECT

private slots:
    void holdsEveryTextOfTheLanguage_data();
    void holdsEveryTextOfTheLanguage();
    void aSwitchAnnouncesOnlyTheTextsThatChange_data();
    void aSwitchAnnouncesOnlyTheTextsThatChange();
    void viewsCannotOverwriteAText();
};

void TestTexts::holdsEveryTextOfTheLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("cloud");
    QTest::newRow("ru") << QStringLiteral("ru") << QStringLiteral("Файлы");
    QTest::newRow("en") << QStringLiteral("en") << QStringLiteral("Files");
    // Any other code shows the English texts, as the lookup does.
    QTest::newRow("de") << QStringLiteral("de") << QStringLiteral("Files");
    QTest::newRow("empty") << QString() << QStringLiteral("Files");
}

void TestTexts::holdsEveryTextOfTheLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, cloud);

    VeluntTexts texts(language);
    QCOMPARE(texts.value(QStringLiteral("cloud")).toString(), cloud);
    const QStringList keys = veluntTranslationKeys();
    QCOMPARE(texts.count(), keys.size());
    for (const QString &key : keys)
        QCOMPARE(texts.value(key).toString(), veluntTranslate(language, key));

    // The same map, switched to the language, holds the same texts.
    VeluntTexts switched(
        language == QLatin1String("ru") ? QStringLiteral("en") : QStringLiteral("ru"));
    switched.setLanguage(language);
    for (const QString &key : keys)
        QCOMPARE(switched.value(key).toString(), texts.value(key).toString());
}

void TestTexts::aSwitchAnnouncesOnlyTheTextsThatChange_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("allChange");
    // Every key has its own text in each language.
    QTest::newRow("ru to en") << QStringLiteral("ru") << QStringLiteral("en") << true;
    QTest::newRow("en to ru") << QStringLiteral("en") << QStringLiteral("ru") << true;
    QTest::newRow("de to ru") << QStringLiteral("de") << QStringLiteral("ru") << true;
    // An unknown code shows English: switching between them changes nothing.
    QTest::newRow("en to de") << QStringLiteral("en") << QStringLiteral("de") << false;
    QTest::newRow("de to en") << QStringLiteral("de") << QStringLiteral("en") << false;
    QTest::newRow("ru to ru") << QStringLiteral("ru") << QStringLiteral("ru") << false;
}

void TestTexts::aSwitchAnnouncesOnlyTheTextsThatChange()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, allChange);

    VeluntTexts texts(from);
    TextWatch watch(texts);
    texts.setLanguage(to);
    // Each changed text is announced once.
    QCOMPARE(watch.changed(), allChange ? veluntTranslationKeys() : QStringList());
    QCOMPARE(texts.value(QStringLiteral("noChatsYet")).toString(),
        veluntTranslate(to, QStringLiteral("noChatsYet")));
}

// Views write through the meta-object, as QML does; the text stays.
void TestTexts::viewsCannotOverwriteAText()
{
    VeluntTexts texts(QStringLiteral("en"));
    texts.setProperty("chats", QStringLiteral("Written"));
    QCOMPARE(texts.value(QStringLiteral("chats")).toString(), QStringLiteral("Chats"));
    QCOMPARE(texts.property("chats").toString(), QStringLiteral("Chats"));
}

QTEST_GUILESS_MAIN(TestTexts)
#include "tst_texts.moc"
