#pragma once

#include <QCoroTask>
#include <QObject>
#include <QTimer>

#include <functional>

// One room of the application state. A store tells its own listeners about its
// own changes: changed() synchronously (C++ listeners and tests see every change)
// and viewChanged() at most once per frame (what QML bindings listen to), so a
// burst in one area re-evaluates only the bindings that read that area.
//
// The root calls the hooks below on each of its areas in the order of its list
// of areas; an area overrides those that concern it.
class VeluntStore : public QObject
{
    Q_OBJECT

public:
    // Shows what a fetch of the primary content brought.
    using ShowContent = std::function<void()>;

    explicit VeluntStore(QObject *parent = nullptr);

    // Call after every visible change of this store's fields.
    void notifyListeners();
    // Drops a pending frame notification; the state is being torn down.
    void stopNotifying() { m_viewNotifier.stop(); }

    // The area's share of the primary content, fetched but not shown: the
    // root shows every area's share only once all of them arrived. Nothing
    // to show by default.
    virtual QCoro::Task<ShowContent> fetchPrimaryContent();
    // After a sign-in and its primary content: the area's own silent refreshes.
    virtual QCoro::Task<> refreshAfterSignIn();
    // After a sign-out: the area's defaults (and sample content) again,
    // nothing of the user who left on screen.
    virtual void resetToSignedOut() { }

Q_SIGNALS:
    void changed();
    void viewChanged();

private:
    QTimer m_viewNotifier;
};
