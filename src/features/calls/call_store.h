#pragma once

#include "core/store.h"

#include <QJsonObject>
#include <QMap>
#include <QVariantMap>

// Audio and video calls: the calls in progress by chat, their signalling by
// session, and call events from the realtime channels.
class CallStore : public VeluntStore
{
    Q_OBJECT
    Q_PROPERTY(bool callBusy READ callBusy NOTIFY viewChanged)
    Q_PROPERTY(QString callNotice READ callNotice NOTIFY viewChanged)

public:
    using VeluntStore::VeluntStore;

    bool callBusy() const { return m_callBusy; }
    QString callNotice() const { return m_callNotice; }
    QVariantMap activeCallsByChat() const { return m_activeCallsByChat; }
    QVariantMap callSignalsBySession() const { return m_callSignalsBySession; }
    QMap<QString, QString> lastCallSignalBySession() const { return m_lastCallSignalBySession; }

Q_SIGNALS:
    // Every event whose type begins "call.", from either channel.
    void realtimeCallEvent(const QJsonObject &event);

private:
    bool m_callBusy = false;
    QString m_callNotice;
    QVariantMap m_activeCallsByChat;
    QVariantMap m_callSignalsBySession;
    QMap<QString, QString> m_lastCallSignalBySession;
};
