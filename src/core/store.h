#pragma once

#include <QObject>
#include <QTimer>

// One room of the application state. A store tells its own listeners about its
// own changes: changed() synchronously (C++ listeners and tests see every change)
// and viewChanged() at most once per frame (what QML bindings listen to), so a
// burst in one area re-evaluates only the bindings that read that area.
class VeluntStore : public QObject
{
    Q_OBJECT

public:
    explicit VeluntStore(QObject *parent = nullptr);

    // Call after every visible change of this store's fields.
    void notifyListeners();
    // Drops a pending frame notification; the state is being torn down.
    void stopNotifying() { m_viewNotifier.stop(); }

Q_SIGNALS:
    void changed();
    void viewChanged();

private:
    QTimer m_viewNotifier;
};
