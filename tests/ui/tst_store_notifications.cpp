// Each area notifies its own bindings: a burst of chat events re-evaluates no
// appearance binding, a palette change re-evaluates no chat-list binding, and a
// language change re-evaluates only the bindings of texts that changed.
#include "app/velunt_state.h"
#include "support/qml_scene.h"
#include "support/qml_warning_guard.h"
#include "app/views/qml_modules.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

// Counts how often each named binding was evaluated.
class BindingCounter : public QObject
{
    Q_OBJECT

public:
    QMap<QString, int> counts;

    // Hands the value back untouched, so a binding gets the same result as without the counter.
    // The state property is read inside the binding expression itself, so QML still tracks it as a
    // dependency.
    Q_INVOKABLE QVariant seen(const QString &binding, const QVariant &value)
    {
        ++counts[binding];
        return value;
    }
};

namespace {

// Bindings as screens write them: the palette, a chat list row count and badge,
// two texts.
const QByteArray bindings = R"(
import QtQuick
import Velunt.Core
Item {
    required property VeluntState appState
    required property var counter
    readonly property var paletteColour: counter.seen("palette", appState.appearance.palette.primary)
    readonly property var radius: counter.seen("radius", appState.appearance.cornerRadius)
    readonly property var chatRows: counter.seen("chats", appState.chats.chats.count)
    readonly property var chatUnread: counter.seen("unread", appState.chats.chatUnreadCount)
    readonly property var notice: counter.seen("notice", appState.chats.chatsNotice)
    readonly property var texts: appState.session.texts
    readonly property var cloudTitle: counter.seen("cloud", texts.cloud)
    readonly property var chatsTitle: counter.seen("chatsTitle", texts.chats)
}
)";

// The preview carries the unread number ("preview 7" for 7), so successive events differ in two
// fields.
QString summaryEvent(const QString &chatId, int unread)
{
    const QJsonObject event { { QStringLiteral("type"), QStringLiteral("chat.summary.updated") },
        { QStringLiteral("chat_id"), chatId }, { QStringLiteral("unread_count"), unread },
        { QStringLiteral("last_message_preview"), QStringLiteral("preview %1").arg(unread) } };
    return QString::fromUtf8(QJsonDocument(event).toJson(QJsonDocument::Compact));
}

} // namespace

class StoreNotificationsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void chatEventsLeaveAppearanceBindingsAlone();
    void paletteChangeLeavesChatBindingsAlone();
    void languageChangeReEvaluatesOnlyTextsThatChanged();
};

void StoreNotificationsTest::chatEventsLeaveAppearanceBindingsAlone()
{
    QmlWarningGuard guard;
    BindingCounter counter;
    // The counter is declared before the scene and so is destroyed after it; bindings can't call a
    // dead object during teardown.
    QmlScene scene(bindings, { { QStringLiteral("counter"), QVariant::fromValue(&counter) } });
    QVERIFY(scene.root);
    QTRY_VERIFY(!scene.state->restoringSession());
    QTest::qWait(50); // start-up notifications settle
    counter.counts.clear();

    const QString chatId = scene.state->chats()->chats().at(0).id;
    for (int unread = 1; unread <= 30; ++unread) {
        scene.state->realtime()->userChannel()._receive(summaryEvent(chatId, unread));
        // Control returns to the event loop only after events 10, 20 and 30.
        if (unread % 10 == 0)
            QTest::qWait(20); // a few frames pass during the burst
    }
    // Waits for QML to catch up with the store's own total, not with a fixed 30.
    QTRY_COMPARE(
        scene.root->property("chatUnread").toLongLong(), scene.state->chats()->chatUnreadCount());
    QTest::qWait(50);

    // Proves the burst reached QML; without this, the zero counts below could pass with nothing
    // delivered.
    QVERIFY(counter.counts.value(QStringLiteral("unread")) >= 1);
    // At most one re-evaluation per frame, not one per event.
    QVERIFY(counter.counts.value(QStringLiteral("unread")) < 30);
    QCOMPARE(counter.counts.value(QStringLiteral("palette")), 0);
    QCOMPARE(counter.counts.value(QStringLiteral("radius")), 0);
    QCOMPARE(guard.warnings(), QStringList());
}

void StoreNotificationsTest::paletteChangeLeavesChatBindingsAlone()
{
    QmlWarningGuard guard;
    BindingCounter counter;
    QmlScene scene(bindings, { { QStringLiteral("counter"), QVariant::fromValue(&counter) } });
    QVERIFY(scene.root);
    QTRY_VERIFY(!scene.state->restoringSession());
    QTest::qWait(50);
    counter.counts.clear();

    scene.state->appearance()->setPalette(Palette::moon());
    scene.state->appearance()->setRadius(12);
    QTRY_COMPARE(scene.root->property("radius").toDouble(), 12.0);
    // Leaves time for a stray chat re-evaluation to be counted before the zeros are checked.
    QTest::qWait(50);

    QVERIFY(counter.counts.value(QStringLiteral("palette")) >= 1);
    QCOMPARE(counter.counts.value(QStringLiteral("chats")), 0);
    QCOMPARE(counter.counts.value(QStringLiteral("unread")), 0);
    QCOMPARE(counter.counts.value(QStringLiteral("notice")), 0);
    QCOMPARE(guard.warnings(), QStringList());
}

void StoreNotificationsTest::languageChangeReEvaluatesOnlyTextsThatChanged()
{
    QmlWarningGuard guard;
    BindingCounter counter;
    QmlScene scene(bindings, { { QStringLiteral("counter"), QVariant::fromValue(&counter) } });
    QVERIFY(scene.root);
    QTRY_VERIFY(!scene.state->restoringSession());
    QTest::qWait(50);
    QCOMPARE(scene.root->property("cloudTitle").toString(), QStringLiteral("Файлы"));
    counter.counts.clear();

    // A code without texts of its own shows the English ones.
    scene.state->session()->setLanguage(QStringLiteral("de"));
    QCOMPARE(scene.root->property("cloudTitle").toString(), QStringLiteral("Files"));
    QCOMPARE(scene.root->property("chatsTitle").toString(), QStringLiteral("Chats"));
    QTest::qWait(50);
    QCOMPARE(counter.counts.value(QStringLiteral("cloud")), 1);
    QCOMPARE(counter.counts.value(QStringLiteral("chatsTitle")), 1);
    QCOMPARE(counter.counts.value(QStringLiteral("palette")), 0);
    QCOMPARE(counter.counts.value(QStringLiteral("chats")), 0);

    // English itself: the language changes, the texts do not.
    counter.counts.clear();
    scene.state->session()->setLanguage(QStringLiteral("en"));
    QTRY_COMPARE(scene.state->session()->language(), QStringLiteral("en"));
    QTest::qWait(50);
    QCOMPARE(counter.counts.value(QStringLiteral("cloud")), 0);
    QCOMPARE(counter.counts.value(QStringLiteral("chatsTitle")), 0);
    QCOMPARE(scene.root->property("cloudTitle").toString(), QStringLiteral("Files"));

    // The signed-in user's language takes over the texts the same way.
    scene.state->session()->adoptLanguage(QStringLiteral("ru"));
    QCOMPARE(scene.root->property("cloudTitle").toString(), QStringLiteral("Файлы"));
    QCOMPARE(guard.warnings(), QStringList());
}

QTEST_MAIN(StoreNotificationsTest)
#include "tst_store_notifications.moc"
