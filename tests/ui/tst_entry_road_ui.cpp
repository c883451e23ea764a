// The entry road as a person walks it, against a real velunt-devserver:
// onboarding, registration with the e-mail code, choosing a username, sign-in
// with an authenticator code, and password recovery in its sheet. Everything
// is driven through the screens by name; any QML warning fails a test.
#include "app/velunt_state.h"
#include "app/views/fonts.h"
#include "app/views/qml_modules.h"
#include "features/account/auth_flow_form.h"
#include "support/devserver_process.h"
#include "support/qml_scene.h"
#include "support/qml_warning_guard.h"
#include "support/test_support.h"

#include "areas/auth/totp.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QtTest>

namespace {

// Passed to the server process when it is started; the tests themselves sign in with accounts they
// register.
const QString demoPassword = QStringLiteral("demo-password-1");

// Searches the visual tree, popups included: items made by repeaters or shown
// in the overlay are not QObject children of the screen that made them.
// QTest types into widgets only; a window gets the keys one by one.
void typeText(QWindow *window, const QString &text)
{
    // The keys reach whichever item has the focus, so the caller has to focus a field first. The
    // text must be Latin-1: toLatin1 answers 0 for other characters.
    for (const QChar character : text)
        QTest::keyClick(window, character.toLatin1());
}

// Whether the engine still keeps a screen of the app compiled: a kept one is
// ready at once, one it has let go of is loaded again.
bool compiledScreenKept(QQmlEngine *engine, const QString &file)
{
    const QQmlComponent component(
        engine, QUrl(QStringLiteral("qrc:/qt/qml/Velunt/") + file), QQmlComponent::Asynchronous);
    return component.status() == QQmlComponent::Ready;
}

QString devCodeOf(const QString &message)
{
    // The prefix is ten characters long, so "Dev code: 123456" gives "123456". Any other message
    // gives an empty string, which lets a test poll until the code has come.
    return message.startsWith(QLatin1String("Dev code: ")) ? message.mid(10) : QString();
}

// The whole app on a fresh state that talks to the dev server.
struct EntryApp
{
    // Declared before the view, so it is destroyed after it and outlives the items bound to it.
    std::unique_ptr<VeluntState> state;
    QQuickView view;

    explicit EntryApp(const QString &baseUrl, bool onboardingDone = false)
    {
        state = testState(TestPlatform().make(baseUrl));
        state->account()->setOnboardingDone(onboardingDone);
        showScreen(view, state.get(), QStringLiteral("VeluntApp.qml"), QSize(400, 820));
    }

    // Looks through the visual tree and answers null if no item has the name.
    QQuickItem *find(const QString &name) const { return findItem(view.contentItem(), name); }
    QObject *object(const QString &name) const
    {
        // Follows QObject ownership instead of the visual tree, which also reaches objects that
        // are not items, such as the form behind the sign-in screen.
        return view.rootObject()->findChild<QObject *>(name);
    }
    QString home() const
    {
        // The name of the screen is that of the loader's first child. With no loader, or nothing
        // loaded yet, it is an empty string, so a polling comparison simply tries again during a
        // change of screens.
        auto *loader = find(QStringLiteral("home"));
        const auto children = loader ? loader->childItems() : QList<QQuickItem *>();
        return children.isEmpty() ? QString() : children.first()->objectName();
    }
    QString text(const QString &name) const
    {
        // A missing item reads as empty text, so callers can poll for a text before the item
        // exists.
        QQuickItem *item = find(name);
        return item ? item->property("text").toString() : QString();
    }
    QString label(const QString &name) const
    {
        // Buttons keep their caption in a property called label, hence a second reader beside
        // text().
        QQuickItem *item = find(name);
        return item ? item->property("label").toString() : QString();
    }
    bool shown(const QString &name) const
    {
        // False for a missing item as well as for a hidden one. Tests that need to know that an
        // item is really gone use find() instead.
        QQuickItem *item = find(name);
        return item && item->isVisible();
    }
    // Texts of the snack bars now on screen.
    QStringList snacks() const
    {
        QStringList texts;
        collectSnacks(view.contentItem(), texts);
        return texts;
    }

    // Brings an item inside a scrolling page into view, then clicks its centre.
    void click(const QString &name)
    {
        QQuickItem *item = find(name);
        QVERIFY2(item, qPrintable(name));
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_VERIFY2(item->width() > 0 && item->height() > 0, qPrintable(name));
        reveal(item);
        // Sheets slide in and pages glide: wait until the item has arrived.
        const auto centre = [item] { return drawnCentre(item); };
        QTRY_VERIFY2(QRect(QPoint(), view.size()).contains(centre()), qPrintable(name));
        for (QPoint before; before != centre();) {
            before = centre();
            QTest::qWait(40);
        }
        QTest::mouseClick(&view, Qt::LeftButton, {}, centre());
    }
    // Clicks into a field and types, as a person would.
    void type(const QString &field, const QString &text)
    {
        click(field);
        QQuickItem *input = find(field + QStringLiteral("Input"));
        QTRY_VERIFY2(input && input->hasActiveFocus(), qPrintable(field));
        typeText(&view, text);
    }

private:
    static void collectSnacks(QQuickItem *item, QStringList &texts)
    {
        // isVisible is also false when a parent is hidden, so a bar that has closed but still
        // exists is left out.
        if (item->objectName() == QLatin1String("snackBarText") && item->isVisible())
            texts.append(item->property("text").toString());
        for (QQuickItem *child : item->childItems())
            collectSnacks(child, texts);
    }
    static void reveal(QQuickItem *item)
    {
        for (QQuickItem *up = item->parentItem(); up; up = up->parentItem()) {
            // A list view is a Flickable too, but is left at its position; only plain scrolling
            // pages are moved, and only vertically.
            if (!up->inherits("QQuickFlickable") || up->inherits("QQuickListView"))
                continue;
            auto *content = up->property("contentItem").value<QQuickItem *>();
            const double top = item->mapToItem(content, QPointF(0, 0)).y();
            const double limit = up->property("contentHeight").toDouble() - up->height();
            // The inner maximum keeps the bounds in order when the content is shorter than the
            // page, as std::clamp needs. With a page 820 high, content of 1000 and an item at 600,
            // the limit of 180 wins over 560; content of 700 would give 0.
            up->setProperty("contentY", std::clamp(top - 40, 0.0, std::max(0.0, limit)));
        }
    }
};

// Notes whether the state ever went busy with an account request.
struct BusyProbe
{
    // Once true it stays true, so a request that began and ended between two checks is still
    // noticed.
    bool seen = false;
    QMetaObject::Connection connection;
    explicit BusyProbe(VeluntState *state)
    {
        // Sees the busy flag only at the moments the state signals a change. It has to be created
        // before the input it watches.
        connection = QObject::connect(
            state, &VeluntState::changed, [this, state] { seen |= state->account()->authBusy(); });
    }
    // The connection has no receiver object that would end it, and its lambda holds a pointer to
    // this probe. A later signal would otherwise write into a destroyed object.
    ~BusyProbe() { QObject::disconnect(connection); }
};

} // namespace

class EntryRoadUiTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void newcomerWalksFromOnboardingToTheShell();
    void signInAsksForTheSecondFactorAndTakesTotp();
    void recoverySheetResetsThePassword();

private:
    // Registers an account through the state, as the screens would.
    void registerAccount(const QString &email, const QString &password);
    // Has the server switch on authenticator codes for a registered account and answers the secret
    // as base32 text, or an empty string on failure.
    QString enableTotp(const QString &email);

    // One process for the whole class. The first test counts on the username "demo" being taken on
    // it.
    DevServerProcess m_server { { QStringLiteral("--seed-demo"), QStringLiteral("--test-mode") },
        demoPassword };
};

void EntryRoadUiTest::initTestCase()
{
    loadVeluntFonts();
    QQuickStyle::setStyle(QStringLiteral("Material"));
    // When initTestCase fails, Qt Test runs none of the tests, so they do not time out one by one
    // without a server. The process output serves as the message.
    QVERIFY2(m_server.start(), qPrintable(m_server.output()));
}

void EntryRoadUiTest::newcomerWalksFromOnboardingToTheShell()
{
    QmlWarningGuard guard;
    EntryApp app(m_server.baseUrl());
    QTRY_COMPARE(app.home(), QStringLiteral("onboardingFlow"));
    const QPointer<QQuickItem> onboarding = app.find(QStringLiteral("onboardingFlow"));

    // Choosing EN re-labels every page and button at once.
    QCOMPARE(app.text(QStringLiteral("onboardingPage0Title")),
        app.state->session()->t(QStringLiteral("welcome")));
    app.click(QStringLiteral("language_en"));
    QTRY_COMPARE(app.state->session()->language(), QStringLiteral("en"));
    const QStringList titles = { QStringLiteral("Welcome"), QStringLiteral("Colors"),
        QStringLiteral("Input"), QStringLiteral("Builder") };
    for (int page = 0; page < titles.size(); ++page)
        QTRY_COMPARE(app.text(QStringLiteral("onboardingPage%1Title").arg(page)), titles[page]);
    QCOMPARE(app.label(QStringLiteral("onboardingSkip")), QStringLiteral("Skip"));
    QCOMPARE(app.label(QStringLiteral("onboardingNext")), QStringLiteral("Continue"));

    // The main button walks the pages; on the last one it needs both acceptances.
    QObject *pages = app.find(QStringLiteral("onboardingPages"));
    for (int page = 1; page <= 3; ++page) {
        app.click(QStringLiteral("onboardingNext"));
        QTRY_COMPARE(pages->property("currentIndex").toInt(), page);
    }
    QTRY_COMPARE(app.label(QStringLiteral("onboardingNext")), QStringLiteral("Start"));
    app.click(QStringLiteral("onboardingNext"));
    const QStringList legalSnack = { app.state->session()->t(QStringLiteral("legalRequired")) };
    QTRY_COMPARE(app.snacks(), legalSnack);
    QCOMPARE(app.home(), QStringLiteral("onboardingFlow"));
    QMetaObject::invokeMethod(app.find(QStringLiteral("onboardingFlow"))
                                  ->findChild<QObject *>(QStringLiteral("snackBar")),
        "close");
    QTRY_COMPARE(app.snacks(), QStringList());

    // Only the terms, then skip from the first page: back to the last page
    // with the snack bar, and onboarding goes on.
    app.click(QStringLiteral("acceptTerms"));
    QTRY_VERIFY(app.state->account()->acceptedTerms());
    pages->setProperty("currentIndex", 0);
    QTRY_COMPARE(app.label(QStringLiteral("onboardingNext")), QStringLiteral("Continue"));
    app.click(QStringLiteral("onboardingSkip"));
    QTRY_COMPARE(pages->property("currentIndex").toInt(), 3);
    QTRY_COMPARE(app.snacks(), legalSnack);
    QCOMPARE(app.home(), QStringLiteral("onboardingFlow"));

    // Both accepted: skip ends onboarding from any page.
    app.click(QStringLiteral("acceptPrivacy"));
    QTRY_VERIFY(app.state->account()->acceptedPrivacy());
    pages->setProperty("currentIndex", 1);
    app.click(QStringLiteral("onboardingSkip"));
    QTRY_COMPARE(app.home(), QStringLiteral("authFlow"));
    const QPointer<QQuickItem> auth = app.find(QStringLiteral("authFlow"));

    // Registration: the screen's own refusals send nothing.
    QCOMPARE(app.text(QStringLiteral("authTitle")), QStringLiteral("Create Velunt ID"));
    QCOMPARE(app.label(QStringLiteral("authSubmitButton")), QStringLiteral("Create"));
    BusyProbe busy(app.state.get());
    app.type(QStringLiteral("emailField"), QStringLiteral("   "));
    // Tab goes on through the fields in order.
    QTest::keyClick(&app.view, Qt::Key_Tab);
    QTRY_VERIFY(app.find(QStringLiteral("passwordFieldInput"))->hasActiveFocus());
    typeText(&app.view, QStringLiteral("secret-pass-1"));
    QTest::keyClick(&app.view, Qt::Key_Tab);
    QTRY_VERIFY(app.find(QStringLiteral("confirmFieldInput"))->hasActiveFocus());
    typeText(&app.view, QStringLiteral("secret-pass-2"));
    QTest::keyClick(&app.view, Qt::Key_Return);
    QTRY_COMPARE(
        app.text(QStringLiteral("authMessage")), QStringLiteral("Enter email and password."));
    app.click(QStringLiteral("sendCodeButton"));
    QTRY_COMPARE(app.text(QStringLiteral("authMessage")), QStringLiteral("Enter email first."));
    const QString email = QStringLiteral("walker@example.com");
    app.type(QStringLiteral("emailField"), email);
    app.click(QStringLiteral("authSubmitButton"));
    QTRY_COMPARE(
        app.text(QStringLiteral("authMessage")), QStringLiteral("Passwords do not match."));
    QVERIFY(!busy.seen);
    QCOMPARE(app.label(QStringLiteral("sendCodeButton")), QStringLiteral("Send code"));

    // The code: its countdown runs N..1 then offers "Resend"; presses in
    // between send nothing (the dev code stays, the count keeps falling).
    auto *form = qobject_cast<AuthFlowForm *>(app.object(QStringLiteral("authForm")));
    QVERIFY(form);
    form->cooldown()->setTickInterval(60);
    QStringList captions;
    QQuickItem *codeButton = app.find(QStringLiteral("sendCodeButton"));
    const auto recorder = connect(form, &AuthFlowForm::changed, this, [&] {
        const QString caption = codeButton->property("label").toString();
        if (captions.isEmpty() || captions.last() != caption)
            captions.append(caption);
    });
    app.click(QStringLiteral("sendCodeButton"));
    QTRY_VERIFY(!devCodeOf(app.text(QStringLiteral("authMessage"))).isEmpty());
    const QString code = devCodeOf(app.text(QStringLiteral("authMessage")));
    app.click(QStringLiteral("sendCodeButton"));
    QTRY_COMPARE_WITH_TIMEOUT(
        app.label(QStringLiteral("sendCodeButton")), QStringLiteral("Resend"), 8000);
    disconnect(recorder);
    QStringList expected;
    for (int seconds = 30; seconds >= 1; --seconds)
        expected.append(QString::number(seconds) + QLatin1Char('s'));
    expected.append(QStringLiteral("Resend"));
    QCOMPARE(captions, expected);
    QCOMPARE(devCodeOf(app.text(QStringLiteral("authMessage"))), code);

    app.click(QStringLiteral("confirmField"));
    QTest::keyClick(&app.view, Qt::Key_A, Qt::ControlModifier);
    typeText(&app.view, QStringLiteral("secret-pass-1"));
    app.type(QStringLiteral("emailCodeField"), code);
    QTest::keyClick(&app.view, Qt::Key_Enter);
    QTRY_COMPARE(app.home(), QStringLiteral("profileSetupFlow"));

    // Profile setup: blanks are refused here, a taken name by the server. The
    // screen shows as soon as the user is known, while registration still
    // refreshes the content; wait for it to finish so only the save is watched.
    QTRY_VERIFY(!app.state->account()->authBusy());
    BusyProbe savingBlanks(app.state.get());
    app.type(QStringLiteral("usernameField"), QStringLiteral("   "));
    app.click(QStringLiteral("profileSetupSave"));
    QTRY_COMPARE(
        app.text(QStringLiteral("profileSetupMessage")), QStringLiteral("Username is required."));
    QVERIFY(!savingBlanks.seen);
    QCOMPARE(app.label(QStringLiteral("profileSetupSave")), QStringLiteral("Continue"));
    QTest::keyClick(&app.view, Qt::Key_A, Qt::ControlModifier);
    typeText(&app.view, QStringLiteral("demo"));
    app.click(QStringLiteral("profileSetupSave"));
    QTRY_COMPARE(app.text(QStringLiteral("profileSetupMessage")),
        QStringLiteral("This username is already taken."));
    QCOMPARE(app.home(), QStringLiteral("profileSetupFlow"));
    app.click(QStringLiteral("usernameField"));
    QTest::keyClick(&app.view, Qt::Key_A, Qt::ControlModifier);
    typeText(&app.view, QStringLiteral("walker"));
    app.type(QStringLiteral("firstNameField"), QStringLiteral("Wanda"));
    QTest::keyClick(&app.view, Qt::Key_Return);
    QTRY_COMPARE(app.home(), QStringLiteral("veluntShell"));
    QCOMPARE(app.state->session()->profileName(), QStringLiteral("Wanda"));

    // The entry screens are seen once: they and what they compiled are let go.
    QTRY_VERIFY(!onboarding && !auth);
    QTRY_VERIFY(!compiledScreenKept(app.view.engine(), QStringLiteral("OnboardingFlow.qml")));
    QVERIFY(!compiledScreenKept(app.view.engine(), QStringLiteral("AuthFlow.qml")));
    QVERIFY(!compiledScreenKept(app.view.engine(), QStringLiteral("ProfileSetupFlow.qml")));
    QCOMPARE(guard.warnings(), QStringList());
}

void EntryRoadUiTest::registerAccount(const QString &email, const QString &password)
{
    VeluntState state(TestPlatform().make(m_server.baseUrl()));
    watchListModels(state);
    const EmailCodeResult sent
        = runTask(state.account()->requestEmailCode(email, QStringLiteral("register")));
    QVERIFY(sent.devCode);
    runTask(state.account()->registerWithEmail(*sent.devCode, password, email, password));
    QVERIFY(state.session()->signedIn());
}

QString EntryRoadUiTest::enableTotp(const QString &email)
{
    QNetworkAccessManager http;
    QNetworkRequest request(QUrl(m_server.baseUrl() + QStringLiteral("/test/totp")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    const QJsonObject body { { QStringLiteral("email"), email } };
    // Owned here and declared after the manager, so the reply is deleted first. The manager, its
    // parent, then no longer tries to delete it.
    std::unique_ptr<QNetworkReply> reply(http.post(request, QJsonDocument(body).toJson()));
    if (!waitUntil([&] { return reply->isFinished(); }))
        return {};
    // A reply that is not JSON, or that lacks the key, passes through these calls as empty values
    // and ends as an empty string.
    return QJsonDocument::fromJson(reply->readAll())
        .object()
        .value(QStringLiteral("secret"))
        .toString();
}

void EntryRoadUiTest::signInAsksForTheSecondFactorAndTakesTotp()
{
    const QString email = QStringLiteral("keeper@example.com");
    const QString password = QStringLiteral("keeper-pass-1");
    registerAccount(email, password);
    // The second factor has to be on before the first sign-in attempt, or the server would let the
    // password alone through.
    const auto secret = Totp::fromBase32(enableTotp(email));
    QVERIFY(secret);

    QmlWarningGuard guard;
    EntryApp app(m_server.baseUrl(), true);
    QTRY_COMPARE(app.home(), QStringLiteral("authFlow"));
    app.click(QStringLiteral("authMode_login"));
    QTRY_COMPARE(app.text(QStringLiteral("authTitle")), QStringLiteral("Welcome back"));
    QCOMPARE(app.label(QStringLiteral("authSubmitButton")), QStringLiteral("Enter"));
    // Sign-in shows no code row until the server asks for a second factor.
    QVERIFY(!app.shown(QStringLiteral("codeRow")));
    QVERIFY(!app.shown(QStringLiteral("confirmField")));

    app.type(QStringLiteral("emailField"), email);
    app.type(QStringLiteral("passwordField"), password);
    QTest::keyClick(&app.view, Qt::Key_Return);
    // The password is accepted only as a first step: the app stays on this screen and asks for the
    // code.
    QTRY_COMPARE(app.text(QStringLiteral("authMessage")),
        QStringLiteral("Two-factor confirmation is required. Send an email code or enter TOTP."));
    QTRY_VERIFY(app.shown(QStringLiteral("secondFactorField")));
    // The second factor has a field of its own; the one used in registration must not appear in
    // its place.
    QVERIFY(!app.shown(QStringLiteral("emailCodeField")));
    QCOMPARE(app.home(), QStringLiteral("authFlow"));

    // Worked out only now, because an authenticator code is bound to the current time step and one
    // computed at the start of the test could have expired.
    app.type(QStringLiteral("secondFactorField"),
        Totp::codeAt(*secret, QDateTime::currentSecsSinceEpoch()));
    QTest::keyClick(&app.view, Qt::Key_Return);
    // The account was registered without choosing a username, so a completed sign-in leads to
    // profile setup and not to the shell.
    QTRY_COMPARE(app.home(), QStringLiteral("profileSetupFlow"));
    QCOMPARE(guard.warnings(), QStringList());
}

void EntryRoadUiTest::recoverySheetResetsThePassword()
{
    const QString email = QStringLiteral("forgetful@example.com");
    registerAccount(email, QStringLiteral("old-pass-1"));

    QmlWarningGuard guard;
    EntryApp app(m_server.baseUrl(), true);
    QTRY_COMPARE(app.home(), QStringLiteral("authFlow"));

    // Escape closes the sheet.
    app.click(QStringLiteral("forgotPasswordButton"));
    QTRY_VERIFY(app.shown(QStringLiteral("passwordResetPanel")));
    QTest::keyClick(&app.view, Qt::Key_Escape);
    // Asks that the sheet be gone and not merely hidden, so the next opening cannot bring back its
    // old contents.
    QTRY_VERIFY(!app.find(QStringLiteral("passwordResetPanel")));

    // A fresh sheet: the code, a refusal of different passwords, the reset.
    app.click(QStringLiteral("forgotPasswordButton"));
    QTRY_VERIFY(app.shown(QStringLiteral("resetEmailField")));
    QCOMPARE(app.label(QStringLiteral("resetSendCodeButton")), QStringLiteral("Send code"));
    app.click(QStringLiteral("resetSendCodeButton"));
    QTRY_COMPARE(app.snacks(), QStringList { QStringLiteral("Enter email first.") });
    app.type(QStringLiteral("resetEmailField"), email);
    app.click(QStringLiteral("resetSendCodeButton"));
    QString code;
    // Assigns inside the polled condition, so the value that ends the wait is the one kept. While
    // no bar is shown, value(0) is empty, and the earlier refusal lacks the prefix, so neither
    // ends it.
    QTRY_VERIFY((code = devCodeOf(app.snacks().value(0))) != QString());
    // Only the last letter is compared, as the number is falling meanwhile. "Send code" ends in
    // another letter and cannot match.
    QTRY_COMPARE(app.label(QStringLiteral("resetSendCodeButton")).right(1), QStringLiteral("s"));
    app.type(QStringLiteral("resetCodeField"), code);
    app.type(QStringLiteral("newPasswordField"), QStringLiteral("new-pass-22"));
    // One character short of the new password, so that a single key can put it right after the
    // refusal.
    app.type(QStringLiteral("resetConfirmField"), QStringLiteral("new-pass-2"));
    app.click(QStringLiteral("resetSubmitButton"));
    QTRY_COMPARE(app.snacks(), QStringList { QStringLiteral("Passwords do not match.") });
    QVERIFY(app.shown(QStringLiteral("passwordResetPanel")));
    // Goes to the end of the confirmation, which has to have kept the focus and the cursor through
    // the press of the button.
    typeText(&app.view, QStringLiteral("2"));
    QTest::keyClick(&app.view, Qt::Key_Return);
    QTRY_VERIFY(!app.find(QStringLiteral("passwordResetPanel")));
    // The message has to outlive the sheet: it is looked for after the panel has gone, as a snack
    // bar and also on the sign-in screen.
    QTRY_COMPARE(app.snacks(), QStringList { QStringLiteral("Password changed") });
    QTRY_COMPARE(app.text(QStringLiteral("authMessage")), QStringLiteral("Password changed"));

    // The new password signs in.
    app.click(QStringLiteral("authMode_login"));
    app.type(QStringLiteral("emailField"), email);
    app.type(QStringLiteral("passwordField"), QStringLiteral("new-pass-22"));
    app.click(QStringLiteral("authSubmitButton"));
    // Reaching profile setup proves that the server took the new password; this account has no
    // username either.
    QTRY_COMPARE(app.home(), QStringLiteral("profileSetupFlow"));
    QCOMPARE(guard.warnings(), QStringList());
}

// Supplies main() for the test class; the include after it brings in the meta-object code, as the
// class is defined in this source file.
QTEST_MAIN(EntryRoadUiTest)
#include "tst_entry_road_ui.moc"
