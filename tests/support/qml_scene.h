#pragma once

#include "app/velunt_state.h"
#include "support/canned_server.h"
#include "support/fake_platform.h"
#include "support/memory_secure_store.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QVariantMap>

#include <memory>

// A piece of QML loaded over a fresh state in a shown window. The state's
// server is a canned one that answers every request with an empty list, and
// its file dialogs answer what the test prepares.
struct QmlScene
{
    CannedServer server { [](const RecordedRequest &) {
        return CannedAnswer { 200, "[]", {}, 0 };
    } };
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
    std::unique_ptr<VeluntState> state;
    QQuickView view;
    std::unique_ptr<QQuickItem> root;

    // qml's root item receives the state as appState, plus extra properties.
    explicit QmlScene(const QByteArray &qml, QVariantMap extra = {}, QSize size = { 400, 800 })
    {
        auto platform = std::make_shared<VeluntPlatform>();
        platform->serverBaseUrl = server.baseUrl();
        platform->secureStore = std::make_shared<MemorySecureStore>();
        platform->dialogs = dialogs;
        state = std::make_unique<VeluntState>(platform);
        view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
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
