/*
 * Gives each store an immediate signal and a delayed one for QML, plus hooks that do nothing by
 * default.
 */
#include "core/store.h"

namespace {
// One frame: QML sees at most one change notification per frame.
constexpr int viewNotifyIntervalMs = 16;
} // namespace

VeluntStore::VeluntStore(QObject *parent)
    : QObject(parent)
{
    m_viewNotifier.setSingleShot(true);
    m_viewNotifier.setInterval(viewNotifyIntervalMs);
    connect(&m_viewNotifier, &QTimer::timeout, this, &VeluntStore::viewChanged);
}

void VeluntStore::notifyListeners()
{
    Q_EMIT changed();
    // A running timer is left alone; restarting it would let a steady stream of changes postpone
    // viewChanged indefinitely.
    if (!m_viewNotifier.isActive())
        m_viewNotifier.start();
}

QCoro::Task<VeluntStore::ShowContent> VeluntStore::fetchPrimaryContent()
{
    co_return ShowContent();
}

QCoro::Task<> VeluntStore::refreshAfterSignIn()
{
    co_return;
}
