// The customization hub: its five tabs, every picker reaching its setter and
// marking the choice, the radius and motion sliders, reordering the
// destinations by drag and by keyboard, the wallpaper file cards with scripted
// file dialogs, and the legal documents. Any QML warning fails a test.
#include "app/velunt_state.h"
#include "app/views/fonts.h"
#include "app/views/qml_modules.h"
#include "support/qml_scene.h"
#include "support/qml_warning_guard.h"

#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Counts the visual tree below root, root itself included, whether or not the items are visible.
// reach() relies on the exact number: 0 means the item is not there yet, 2 means an old copy is
// still beside the new one.
int count(QQuickItem *root, const QString &name)
{
    int found = root->objectName() == name ? 1 : 0;
    for (QQuickItem *child : root->childItems())
        found += count(child, name);
    return found;
}

// The store that holds a setting.
VeluntStore *storeOf(const VeluntState &state, const QString &name)
{
    // A named local, because constData() points into it and must stay valid for the lookup on the
    // next line.
    const QByteArray property = name.toLatin1();
    // The account store is asked first, and a name it does not declare goes to the appearance
    // store unchecked. A misspelt setting therefore ends as an invalid property there, which reads
    // as an empty string.
    if (state.account()->metaObject()->indexOfProperty(property.constData()) >= 0)
        return state.account();
    return state.appearance();
}

// A setting of the state as text, whatever its type.
QString setting(const VeluntState &state, const QString &name)
{
    // These four settings are structured values, so they are told apart by one field: palettes and
    // bubble themes by name, wallpaper presets by id. The "chosen" column of the picker test has
    // to use the same field.
    if (name == QLatin1String("palette"))
        return state.appearance()->palette().name;
    if (name == QLatin1String("wallpaperPreset"))
        return state.appearance()->wallpaperPreset().id;
    if (name == QLatin1String("chatWallpaperPreset"))
        return state.appearance()->chatWallpaperPreset().id;
    if (name == QLatin1String("bubbleTheme"))
        return state.appearance()->bubbleTheme().name;
    // Read through the meta-object, a bool becomes "true" or "false", which is how the picker
    // table spells its switches.
    return storeOf(state, name)->property(name.toLatin1().constData()).toString();
}

// The ids in tab order, so that a whole reorder can be compared in one step.
QStringList tabIds(const VeluntState &state)
{
    QStringList ids;
    for (const NavDestinationSpec &destination : state.appearance()->tabOrder())
        ids.append(destination.id);
    return ids;
}

// The hub alone in a window, on a state whose dialogs and haptics are scripted.
struct Hub
{
    // Member order matters: the platform comes first because the next two members copy its shared
    // pointers, and a test that scripts or reads them reaches the very objects the platform holds.
    TestPlatform platform;
    std::shared_ptr<ScriptedDialogs> dialogs = platform.dialogs;
    std::shared_ptr<RecordingHaptics> haptics = platform.haptics;
    std::unique_ptr<VeluntState> state;
    // Declared last and so destroyed first: the QML scene is gone before the state it shows.
    QQuickView view;

    // The state has to exist before the screen is loaded, since showScreen() is given a plain
    // pointer to it.
    Hub()
    {
        // The server is never contacted.
        state = testState(platform.make(QStringLiteral("http://127.0.0.1:9/api")));
        showScreen(
            view, state.get(), QStringLiteral("Appearance/CustomizationHub.qml"), QSize(620, 800));
    }

    // Searches afresh on every call and gives null when nothing has the name. Rows and pages can
    // be replaced while events run, so a new search is better than a kept pointer.
    QQuickItem *find(const QString &name) const { return findItem(view.contentItem(), name); }

    // Scrolls the open page to the item and waits until it sits still inside
    // the window; answers its centre. A list rebuilt after a reorder keeps
    // its old rows for a moment, so the item must be the only one of its name.
    QPoint reach(const QString &name)
    {
        // The waits below run the event loop, in which the item may be destroyed; the QPointer
        // then turns null instead of dangling.
        QPointer<QQuickItem> item;
        const auto located = [&] {
            item = find(name);
            return item && item->width() > 0 && count(view.contentItem(), name) == 1;
        };
        // On failure QTRY_VERIFY2 executes a bare return, which a function returning QPoint cannot
        // hold. The lambda takes that return, so the failure is recorded but reach() goes on, and
        // the null check after it is needed.
        [&] { QTRY_VERIFY2(located(), qPrintable(name)); }();
        if (!item)
            return {};
        reveal(item);
        // Sheets slide and pages glide: wait until the item sits still inside the window.
        const auto centre = [&item] { return item ? drawnCentre(item) : QPoint(-1, -1); };
        // In window coordinates. The (-1, -1) that centre() gives for a vanished item lies outside
        // this rectangle, so such an item cannot pass the wait.
        const QRect window(QPoint(), view.size());
        [&] { QTRY_VERIFY2(window.contains(centre()), qPrintable(name)); }();
        // Ends when two readings 40 ms apart agree: centres of (300, 200), (300, 180) and (300,
        // 180) stop at the third. A click sent earlier could land where the item no longer is.
        for (QPoint before; before != centre();) {
            before = centre();
            QTest::qWait(40);
        }
        return centre();
    }
    // reach() runs while the arguments are evaluated, so all scrolling and settling is over before
    // the press is sent.
    void click(const QString &name) { QTest::mouseClick(&view, Qt::LeftButton, {}, reach(name)); }
    // Returns once the page's root item exists; its contents may still need a wait of their own.
    void openTab(const QString &key)
    {
        click(QStringLiteral("hubTab_") + key);
        [&] { QTRY_VERIFY(find(QStringLiteral("hubPage_") + key)); }();
    }

private:
    // Scrolls every flickable around the item, not just the nearest, so a card in a sideways strip
    // on a page that scrolls down is brought into view both ways.
    static void reveal(QQuickItem *item)
    {
        for (QQuickItem *up = item->parentItem(); up; up = up->parentItem()) {
            // Matched by class name, as QQuickFlickable is not in Qt's public headers. inherits()
            // also accepts subclasses such as list views.
            if (!up->inherits("QQuickFlickable"))
                continue;
            // Measured against the content item, which moves with the scrolling, so the place
            // found does not depend on how far the view is scrolled already.
            auto *content = up->property("contentItem").value<QQuickItem *>();
            const QPointF place = item->mapToItem(content, QPointF(0, 0));
            const double rightmost = up->property("contentWidth").toDouble() - up->width();
            const double lowest = up->property("contentHeight").toDouble() - up->height();
            // Content that fits is left alone. This also keeps std::clamp valid, whose upper bound
            // must not be below the lower: content 600 wide in a view of 620 would give -20.
            if (rightmost > 1)
                up->setProperty("contentX", std::clamp(place.x() - 20, 0.0, rightmost));
            // Leaves 40 above the item where possible. With content 1200 high in a view of 800, an
            // item at 500 asks for 460 and gets the limit, 400.
            if (lowest > 1)
                up->setProperty("contentY", std::clamp(place.y() - 40, 0.0, lowest));
        }
    }
};

} // namespace

// Each test makes its QmlWarningGuard before its Hub, so that loading the scene is watched too,
// and compares the warnings as its last step. Each has a Hub of its own, so no test needs another
// to run first.
class CustomizationUiTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void tabsOpenOnlyTheirPage();
    // Qt Test pairs this slot with the test by its _data suffix and runs the test once for each
    // row.
    void pickersCallTheirSetters_data();
    void pickersCallTheirSetters();
    void slidersShowAndSetTheirValues();
    void destinationsReorderByDragAndKeyboard();
    void fileCardsFollowTheChosenImage();
    void legalDocumentsOpenInADialog();
};

void CustomizationUiTest::initTestCase()
{
    loadVeluntFonts();
    // The style has to be chosen before any QML that imports Qt Quick Controls is loaded, hence
    // here and not in Hub.
    QQuickStyle::setStyle(QStringLiteral("Material"));
}

void CustomizationUiTest::tabsOpenOnlyTheirPage()
{
    QmlWarningGuard guard;
    Hub hub;
    // One thing only each page shows.
    const QList<QPair<QString, QString>> pages = {
        { QStringLiteral("look"), QStringLiteral("paletteCard_Moon") },
        { QStringLiteral("chat"), QStringLiteral("bubbleTheme_Candy Soft") },
        { QStringLiteral("feel"), QStringLiteral("hapticMode_medium") },
        { QStringLiteral("nav"), QStringLiteral("navPlacement_split") },
        { QStringLiteral("legal"), QStringLiteral("acceptTerms") },
    };
    for (const auto &[tab, marker] : pages) {
        hub.openTab(tab);
        // Waiting for the page's own marker lets the loop below compare at once, without retries.
        QTRY_VERIFY2(hub.find(marker), qPrintable(marker));
        // Five markers are looked up on each of five tabs. The other four must be absent from the
        // tree, not merely hidden, so leaving a tab has to unload its page.
        for (const auto &[otherTab, otherMarker] : pages)
            QCOMPARE(hub.find(otherMarker) != nullptr, otherTab == tab);
        QVERIFY(hub.find(QStringLiteral("hubTab_") + tab)->property("selected").toBool());
    }
    QCOMPARE(guard.warnings(), QStringList());
}

void CustomizationUiTest::pickersCallTheirSetters_data()
{
    // "item" is the object name to click, "setting" the name that setting() understands, and
    // "chosen" the text it must give afterwards. A row works only if its choice differs from the
    // value a new state starts with.
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("chosen");

    QTest::newRow("palette") << "look"
                             << "paletteCard_Sakura Mint"
                             << "palette"
                             << "Sakura Mint";
    QTest::newRow("wallpaper") << "look"
                               << "wallpaperPreset_night_rain"
                               << "wallpaperPreset"
                               << "night_rain";
    QTest::newRow("bubbles") << "chat"
                             << "bubbleTheme_Graphite Mint"
                             << "bubbleTheme"
                             << "Graphite Mint";
    QTest::newRow("chat wallpaper") << "chat"
                                    << "chatWallpaper_aurora"
                                    << "chatWallpaperPreset"
                                    << "aurora";
    QTest::newRow("wallpaper scope") << "chat"
                                     << "chatWallpaperScope_all"
                                     << "chatWallpaperScope"
                                     << "all";
    // This switch starts on, so a click turns it off and the expected text is "false".
    QTest::newRow("personal wins") << "chat"
                                   << "keepPersonalChatWallpaper"
                                   << "keepPersonalChatWallpaper"
                                   << "false";
    QTest::newRow("reply swipe") << "chat"
                                 << "replySwipe_right"
                                 << "replySwipe"
                                 << "right";
    QTest::newRow("input mode") << "chat"
                                << "inputMode_classic"
                                << "inputMode"
                                << "classic";
    QTest::newRow("haptics") << "feel"
                             << "hapticMode_strong"
                             << "hapticMode"
                             << "strong";
    QTest::newRow("placement") << "nav"
                               << "navPlacement_split"
                               << "navPlacement"
                               << "split";
    QTest::newRow("terms") << "legal"
                           << "acceptTerms"
                           << "acceptedTerms"
                           << "true";
}

void CustomizationUiTest::pickersCallTheirSetters()
{
    QFETCH(QString, tab);
    QFETCH(QString, item);
    QFETCH(QString, setting);
    QFETCH(QString, chosen);

    QmlWarningGuard guard;
    Hub hub;
    hub.openTab(tab);
    // Without this a picker that does nothing would pass whenever its choice was already set. The
    // leading :: is needed because the fetched string of the same name hides the function.
    QVERIFY(::setting(*hub.state, setting) != chosen);
    // Connected before the click, and to the store that owns the setting, so the signal counted
    // below can only come from that store.
    QSignalSpy shown(storeOf(*hub.state, setting), &VeluntStore::viewChanged);
    hub.click(item);
    QTRY_COMPARE(::setting(*hub.state, setting), chosen);
    QTRY_VERIFY(!shown.isEmpty());
    // The choice is marked: cards and segments say selected, switches and
    // check boxes show the state.
    QQuickItem *choice = hub.find(item);
    // An item without a "selected" property gives an invalid variant; that is how switches and
    // check boxes are told from cards and segments.
    if (choice->property("selected").isValid())
        QTRY_VERIFY(choice->property("selected").toBool());
    else {
        const bool ticked = chosen == QLatin1String("true");
        QTRY_COMPARE(choice->property("checked").toBool(), ticked);
        // Changed elsewhere afterwards, the state shows here again.
        const QByteArray setter
            = "set" + setting.left(1).toUpper().toLatin1() + setting.mid(1).toLatin1();
        // The setter's name is built from the setting: "acceptedTerms" becomes "setAcceptedTerms".
        // invokeMethod() answers false if the store has no invokable method of that name taking a
        // bool.
        QVERIFY(QMetaObject::invokeMethod(
            storeOf(*hub.state, setting), setter.constData(), Q_ARG(bool, !ticked)));
        // Shows that the control still follows the store after the user has clicked it.
        QTRY_COMPARE(choice->property("checked").toBool(), !ticked);
    }
    QCOMPARE(guard.warnings(), QStringList());
}

void CustomizationUiTest::slidersShowAndSetTheirValues()
{
    QmlWarningGuard guard;
    Hub hub;
    hub.openTab(QStringLiteral("look"));
    // A fractional value, to show that the label rounds: 47.6 reads as 48.
    hub.state->appearance()->setRadius(47.6);
    QTRY_COMPARE(hub.find(QStringLiteral("radiusLabel"))->property("text").toString(),
        QStringLiteral("Radius 48"));

    // A click a quarter along the track sets about a quarter of 48.
    QQuickItem *slider = hub.find(QStringLiteral("radiusSlider"));
    // reach() may scroll the page, so it has to come before the quarter point is mapped to the
    // scene.
    const QPoint centre = hub.reach(QStringLiteral("radiusSlider"));
    const QPoint quarter
        = slider->mapToScene(QPointF(slider->width() / 4, slider->height() / 2)).toPoint();
    QTest::mouseClick(&hub.view, Qt::LeftButton, {}, QPoint(quarter.x(), centre.y()));
    // A quarter of 48 is 12; the bounds allow 6 either way, since the handle's width shifts where
    // a click counts.
    QTRY_VERIFY(hub.state->appearance()->cornerRadius() > 6
        && hub.state->appearance()->cornerRadius() < 18);
    QTRY_COMPARE(hub.find(QStringLiteral("radiusLabel"))->property("text").toString(),
        QStringLiteral("Radius %1").arg(qRound(hub.state->appearance()->cornerRadius())));

    // Motion moves in tenths; the test button plays its own tap, then "strong".
    hub.openTab(QStringLiteral("feel"));
    QCOMPARE(hub.find(QStringLiteral("motionLabel"))->property("text").toString(),
        QStringLiteral("Motion softness 1.0x"));
    hub.click(QStringLiteral("motionSlider"));
    // The Right key further down goes to whatever has the focus, so the click must have given it
    // to the slider.
    QTRY_VERIFY(hub.find(QStringLiteral("motionSlider"))->hasActiveFocus());
    // A click in the middle of the track, as the view shows it.
    QTRY_COMPARE(hub.find(QStringLiteral("motionLabel"))->property("text").toString(),
        QStringLiteral("Motion softness 1.1x"));
    // Set through the store, which leaves the focus on the slider. Waiting for the label makes
    // sure the key press starts from 1.0.
    hub.state->appearance()->setMotionScale(1.0);
    QTRY_COMPARE(hub.find(QStringLiteral("motionLabel"))->property("text").toString(),
        QStringLiteral("Motion softness 1.0x"));
    QTest::keyClick(&hub.view, Qt::Key_Right);
    QTRY_COMPARE(hub.find(QStringLiteral("motionLabel"))->property("text").toString(),
        QStringLiteral("Motion softness 1.1x"));
    // QCOMPARE treats floating point numbers as equal when they are nearly so, so a value reached
    // by adding a tenth passes.
    QCOMPARE(hub.state->appearance()->motionScale(), 1.1);
    // Earlier clicks may have played taps of their own; the list compared below must hold only
    // those of the test button.
    hub.haptics->played.clear();
    hub.click(QStringLiteral("testFeedback"));
    QTRY_COMPARE(hub.haptics->played,
        (QList<HapticFeedback> { HapticFeedback::LightImpact, HapticFeedback::MediumImpact }));
    QCOMPARE(guard.warnings(), QStringList());
}

void CustomizationUiTest::destinationsReorderByDragAndKeyboard()
{
    QmlWarningGuard guard;
    Hub hub;
    hub.openTab(QStringLiteral("nav"));
    const QPoint first = hub.reach(QStringLiteral("builderRow_books"));
    const QPoint last = hub.reach(QStringLiteral("builderRow_profile"));
    QVERIFY(QRect(QPoint(), hub.view.size()).contains(first));

    // Drag the first row past the end of the list and let go.
    QTest::mousePress(&hub.view, Qt::LeftButton, {}, first);
    // Slots are 64 apart, so 48 below the centre of the last row is beyond its half height of 32
    // and past the end of the list.
    const QPoint end(first.x(), last.y() + 48);
    // Twelve small moves 20 ms apart, the twelfth exactly on the end point, so the row sees a drag
    // and not a single jump.
    for (int step = 1; step <= 12; ++step)
        QTest::mouseMove(&hub.view, first + (end - first) * step / 12, 20);
    QTest::mouseRelease(&hub.view, Qt::LeftButton, {}, end);
    // Only the dragged row changes its rank: books goes from first to last and the others keep
    // their order among themselves.
    const QStringList dragged = { QStringLiteral("exchange"), QStringLiteral("cloud"),
        QStringLiteral("chats"), QStringLiteral("profile"), QStringLiteral("books") };
    QTRY_COMPARE(tabIds(*hub.state), dragged);
    // The slots show the new order once the view has caught up.
    QTRY_COMPARE(hub.find(QStringLiteral("builderRow_books"))->y(), 4 * 64.0);
    // A row's y is its index times 64: profile, at index 3, lies at 192.
    QTRY_COMPARE(hub.find(QStringLiteral("builderRow_profile"))->y(), 3 * 64.0);

    // Alt+Up on a focused row moves it one place up and keeps the focus on it.
    hub.click(QStringLiteral("builderRow_profile"));
    QTRY_VERIFY(hub.find(QStringLiteral("builderRow_profile"))->hasActiveFocus());
    QTest::keyClick(&hub.view, Qt::Key_Up, Qt::AltModifier);
    const QStringList raised = { QStringLiteral("exchange"), QStringLiteral("cloud"),
        QStringLiteral("profile"), QStringLiteral("chats"), QStringLiteral("books") };
    QTRY_COMPARE(tabIds(*hub.state), raised);
    QTRY_VERIFY(hub.find(QStringLiteral("builderRow_profile"))->y()
        < hub.find(QStringLiteral("builderRow_chats"))->y());
    QVERIFY(hub.find(QStringLiteral("builderRow_profile"))->hasActiveFocus());
    // Sent without another click, so it works only if the focus stayed with the moved row. It
    // undoes the step up and brings back the dragged order.
    QTest::keyClick(&hub.view, Qt::Key_Down, Qt::AltModifier);
    QTRY_COMPARE(tabIds(*hub.state), dragged);
    QTRY_VERIFY(hub.find(QStringLiteral("builderRow_books"))->y()
        > hub.find(QStringLiteral("builderRow_chats"))->y());
    // The last row goes no further down.
    hub.click(QStringLiteral("builderRow_books"));
    QTest::keyClick(&hub.view, Qt::Key_Down, Qt::AltModifier);
    // No signal can be awaited for something that must not happen, so a late change gets a fixed
    // time to show up.
    QTest::qWait(50);
    QCOMPARE(tabIds(*hub.state), dragged);
    QCOMPARE(guard.warnings(), QStringList());
}

void CustomizationUiTest::fileCardsFollowTheChosenImage()
{
    QmlWarningGuard guard;
    Hub hub;
    QTemporaryDir folder;
    const QString image = folder.filePath(QStringLiteral("sky.png"));
    QImage pixels(8, 8, QImage::Format_RGB32);
    pixels.fill(Qt::blue);
    // The card is marked only while its file exists, so a real image is written; save() takes the
    // format from the suffix.
    QVERIFY(pixels.save(image));

    // A cancelled dialog changes nothing.
    QQuickItem *card = hub.find(QStringLiteral("wallpaperFileCard"));
    hub.click(QStringLiteral("wallpaperFileCard"));
    // The recorded title proves that the dialog was asked for, so the unchanged state below is not
    // just a click that missed.
    QTRY_COMPARE(hub.dialogs->titles, QStringList { QStringLiteral("Velunt wallpaper") });
    QVERIFY(hub.state->appearance()->customWallpaperPath().isEmpty());
    QVERIFY(!card->property("present").toBool());

    hub.dialogs->nextPath = image;
    hub.click(QStringLiteral("wallpaperFileCard"));
    QTRY_COMPARE(hub.state->appearance()->customWallpaperPath(), image);
    QTRY_VERIFY(card->property("present").toBool());
    QVERIFY(hub.find(QStringLiteral("removeWallpaper"))->isVisible());
    QVERIFY(
        !hub.find(QStringLiteral("wallpaperPreset_cloud_bloom"))->property("selected").toBool());

    // A file deleted since unmarks the card at the next notification.
    QVERIFY(QFile::remove(image));
    // The stored path is unchanged by the deletion, so the notification is what makes the card
    // look for the file again. The remove button still has a path to clear.
    hub.state->appearance()->notifyListeners();
    QTRY_VERIFY(!card->property("present").toBool());
    hub.click(QStringLiteral("removeWallpaper"));
    QTRY_VERIFY(hub.state->appearance()->customWallpaperPath().isEmpty());
    // The preset was never given up, only unmarked while a file was set, so clearing the path
    // marks it again.
    QTRY_VERIFY(
        hub.find(QStringLiteral("wallpaperPreset_cloud_bloom"))->property("selected").toBool());
    QTRY_VERIFY(!hub.find(QStringLiteral("removeWallpaper"))->isVisible());

    // The chat wallpaper's own file tile; its preset loses the mark meanwhile.
    hub.openTab(QStringLiteral("chat"));
    // This image is never written: the path is stored and the preset loses its mark without the
    // file being there.
    const QString chatImage = folder.filePath(QStringLiteral("chat.png"));
    hub.dialogs->nextPath = chatImage;
    hub.click(QStringLiteral("chatWallpaperFile"));
    QTRY_COMPARE(hub.state->appearance()->customChatWallpaperPath(), chatImage);
    QCOMPARE(hub.dialogs->titles.last(), QStringLiteral("Velunt chat wallpaper"));
    QTRY_VERIFY(
        !hub.find(QStringLiteral("chatWallpaper_paper_garden"))->property("selected").toBool());
    hub.click(QStringLiteral("removeChatWallpaper"));
    QTRY_VERIFY(hub.state->appearance()->customChatWallpaperPath().isEmpty());
    QTRY_VERIFY(
        hub.find(QStringLiteral("chatWallpaper_paper_garden"))->property("selected").toBool());
    QCOMPARE(guard.warnings(), QStringList());
}

void CustomizationUiTest::legalDocumentsOpenInADialog()
{
    QmlWarningGuard guard;
    Hub hub;
    hub.openTab(QStringLiteral("legal"));
    // English comes last on purpose of the order below: the privacy text after the loop is
    // compared with the "en" version.
    for (const QString &language : { QStringLiteral("ru"), QStringLiteral("en") }) {
        hub.state->session()->setLanguage(language);
        // The button's text shows that the new language has reached the view before the dialog is
        // opened.
        QTRY_COMPARE(hub.find(QStringLiteral("openTerms"))->property("text").toString(),
            hub.state->session()->t(QStringLiteral("terms")));
        hub.click(QStringLiteral("openTerms"));
        QTRY_VERIFY(hub.find(QStringLiteral("legalDialogBody")));
        QCOMPARE(hub.find(QStringLiteral("legalDialogTitle"))->property("text").toString(),
            hub.state->session()->t(QStringLiteral("terms")));
        QCOMPARE(hub.find(QStringLiteral("legalDialogBody"))->property("text").toString(),
            termsPreview(language));
        QTest::keyClick(&hub.view, Qt::Key_Escape);
        // The body must be gone before the next round, or the search there could find the dialog
        // of the previous language.
        QTRY_VERIFY(!hub.find(QStringLiteral("legalDialogBody")));
    }
    hub.click(QStringLiteral("openPrivacy"));
    QTRY_VERIFY(hub.find(QStringLiteral("legalDialogOk")));
    QCOMPARE(hub.find(QStringLiteral("legalDialogBody"))->property("text").toString(),
        privacyPreview(QStringLiteral("en")));
    // The terms were closed with Escape; this covers the other way out, the button.
    hub.click(QStringLiteral("legalDialogOk"));
    QTRY_VERIFY(!hub.find(QStringLiteral("legalDialogBody")));
    QCOMPARE(guard.warnings(), QStringList());
}

// Supplies main() with an application object. The moc output is included after it because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(CustomizationUiTest)
#include "tst_customization_ui.moc"
