#pragma once

#include "core/store.h"

#include <QVariant>
#include <QVariantList>

// The security center (devices, sessions, events), credential changes with
// two-factor set-up, and the privacy settings' progress.
class SecurityStore : public VeluntStore
{
    Q_OBJECT
    Q_PROPERTY(bool securityBusy READ securityBusy NOTIFY viewChanged)
    Q_PROPERTY(QString securityNotice READ securityNotice NOTIFY viewChanged)
    Q_PROPERTY(qint64 securityActiveSessions READ securityActiveSessions NOTIFY viewChanged)
    Q_PROPERTY(qint64 securityRiskySessions READ securityRiskySessions NOTIFY viewChanged)
    Q_PROPERTY(qint64 securityUnacknowledgedCritical READ securityUnacknowledgedCritical NOTIFY
            viewChanged)
    Q_PROPERTY(QString securityHighestRisk READ securityHighestRisk NOTIFY viewChanged)
    Q_PROPERTY(QVariantList deviceSessions READ deviceSessions NOTIFY viewChanged)
    Q_PROPERTY(QVariantList securityEvents READ securityEvents NOTIFY viewChanged)
    Q_PROPERTY(bool credentialsBusy READ credentialsBusy NOTIFY viewChanged)
    Q_PROPERTY(QVariant totpSetup READ totpSetup NOTIFY viewChanged)
    Q_PROPERTY(bool privacyBusy READ privacyBusy NOTIFY viewChanged)
    Q_PROPERTY(QString privacyNotice READ privacyNotice NOTIFY viewChanged)

public:
    using VeluntStore::VeluntStore;

    bool securityBusy() const { return m_securityBusy; }
    QString securityNotice() const { return m_securityNotice; }
    qint64 securityActiveSessions() const { return m_securityActiveSessions; }
    qint64 securityRiskySessions() const { return m_securityRiskySessions; }
    qint64 securityUnacknowledgedCritical() const { return m_securityUnacknowledgedCritical; }
    QString securityHighestRisk() const { return m_securityHighestRisk; }
    QVariantList deviceSessions() const { return m_deviceSessions; }
    QVariantList securityEvents() const { return m_securityEvents; }
    bool credentialsBusy() const { return m_credentialsBusy; }
    QVariant totpSetup() const { return m_totpSetup; }
    bool privacyBusy() const { return m_privacyBusy; }
    QString privacyNotice() const { return m_privacyNotice; }

private:
    bool m_securityBusy = false;
    QString m_securityNotice;
    qint64 m_securityActiveSessions = 0;
    qint64 m_securityRiskySessions = 0;
    qint64 m_securityUnacknowledgedCritical = 0;
    QString m_securityHighestRisk = QStringLiteral("normal");
    QVariantList m_deviceSessions;
    QVariantList m_securityEvents;
    bool m_credentialsBusy = false;
    QVariant m_totpSetup;
    bool m_privacyBusy = false;
    QString m_privacyNotice;
};
