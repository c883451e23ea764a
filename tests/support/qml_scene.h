#pragma once

#include "app/velunt_state.h"
#include "app/views/qml_modules.h"
#include "support/canned_server.h"
#include "support/state_fixture.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QVariantMap>
#include <QtQuickTest/quicktest.h>

#include <cmath>
#include <memory>

// The item named name in root's tree (root included), or null.
inline QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    if (!root || root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

// Where item is drawn, once its window has placed every item waiting for it: a
// row moves a child shown again only at its next polish, and a click sent
// before then would land where the child stood before.
inline QPoint drawnCentre(QQuickItem *item)
{
    if (item->window())
        QQuickTest::qWaitForPolish(item->window());
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// A left click where item is drawn.
inline void click(QQuickView &view, QQuickItem *item)
{
    QVERIFY(item);
    QTest::mouseClick(&view, Qt::LeftButton, {}, drawnCentre(item));
}

// The item's text, or a marker when there is no item.
inline QString textOf(QQuickItem *item)
{
    return item ? item->property("text").toString() : QStringLiteral("<none>");
}

// The most items an AdaptiveCardGrid (the view inside list) may hold: the rows
// of its height and cache buffers on both sides, one more, and besides the
// tiles the panels above them and the view's highlight.
inline qsizetype cardsInReach(QQuickItem *list)
{
    const double rowHeight = list->property("cellHeight").toDouble();
    const double reach = list->height() + 2 * list->property("cacheBuffer").toDouble();
    const int rows = int(std::ceil(reach / rowHeight)) + 1;
    return rows * list->property("columns").toInt() + 2;
}

// A piece of QML loaded over a fresh state in a shown window. The state's
// server is a canned one that answers every request with an empty list, and
// its file dialogs answer what the test prepares.
struct QmlScene
{
    CannedServer server { [](const RecordedRequest &) {
        return CannedAnswer { 200, "[]", {}, 0 };
    } };
    TestPlatform platform;
    std::shared_ptr<ScriptedDialogs> dialogs = platform.dialogs;
    std::unique_ptr<VeluntState> state;
    QQuickView view;
    std::unique_ptr<QQuickItem> root;

    // qml's root item receives the state as appState, plus extra properties.
    explicit QmlScene(const QByteArray &qml, QVariantMap extra = {}, QSize size = { 400, 800 })
    {
        state = testState(platform.make(server.baseUrl()));
        useVeluntModules(*view.engine());
        QQmlComponent component(view.engine());
        component.setData(qml, QUrl());
        extra.insert(QStringLiteral("appState"), QVariant::fromValue(state.get()));
        root.reset(qobject_cast<QQuickItem *>(component.createWithInitialProperties(extra)));
        if (!root) {
            qWarning() << component.errorString();
        } else {
            root->setParentItem(view.contentItem());
            root->setSize(size);
        }
        view.resize(size);
        view.show();
    }

    QQuickItem *find(const char *name) const
    {
        return root->findChild<QQuickItem *>(QLatin1String(name));
    }
};

// Shows one QML file of the module in view with state as its appState, the
// root sized to the view as in the app's window, which is the active one as
// the app's window is while someone uses it.
inline void showScreen(QQuickView &view, VeluntState *state, const QString &file, QSize size)
{
    useVeluntModules(*view.engine());
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setInitialProperties({ { QStringLiteral("appState"), QVariant::fromValue(state) } });
    view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Velunt/") + file));
    view.resize(size);
    view.show();
    view.requestActivate();
}
