/*
 * Loads the risk summary, device sessions and security events, runs the revoke and acknowledge
 * requests, and resets it all at sign-out. An operation writes its results into the members first
 * and calls notifyListeners after, so listeners find the new values. The two revokes run inside
 * runBusyStep and end in a silent refreshSecurity, so the lists are reloaded rather than edited
 * here. Errors end up as text in the security notice.
 */
#include "features/security/security_store.h"

#include "features/security/security_text.h"
#include "services/errors.h"

#include <QPointer>

namespace {

// Awaits a request that runs alongside others; its failure is kept, not thrown,
// so the others are awaited too before anything is shown.
template <typename Result>
QCoro::Task<> settle(
    QCoro::Task<Result> request, std::optional<Result> &result, std::optional<QString> &failure)
{
    // A QCoro task runs as soon as it is called, so the request is already under way here.
    // Afterwards either result or failure is set, which refreshSecurity relies on.
    try {
        result = co_await std::move(request);
    } catch (const std::exception &error) {
        // The first failure to arrive is kept; later ones are dropped, as the notice has room for
        // one.
        if (!failure)
            failure = errorText(error);
    }
}

template <typename Record> QVariantList variantList(const QList<Record> &records)
{
    QVariantList list;
    list.reserve(records.size());
    for (const Record &record : records)
        list.append(QVariant::fromValue(record));
    return list;
}

} // namespace

// Both references are kept, so the session and the account store must outlive this store.
SecurityStore::SecurityStore(VeluntSession &session, AccountStore &account, QObject *parent)
    : VeluntStore(parent)
    , m_session(session)
    , m_account(account)
    , m_api(session.api())
{
    // The two-factor flag follows the user record.
    connect(&m_account, &VeluntStore::changed, this, &VeluntStore::notifyListeners);
}

QVariantList SecurityStore::deviceSessionsView() const
{
    return variantList(m_deviceSessions);
}

QVariantList SecurityStore::securityEventsView() const
{
    return variantList(m_securityEvents);
}

bool SecurityStore::twoFactorEnabled() const
{
    return m_session.user() && m_session.user()->twoFactorEnabled;
}

void SecurityStore::setSecurityNotice(const QString &notice)
{
    m_securityNotice = notice;
    notifyListeners();
}

// A silent run leaves the busy flag and the notice alone at the start, so "Device session revoked"
// stays readable while the lists reload. Signed out, it changes nothing.
QCoro::Task<> SecurityStore::refreshSecurity(bool silent)
{
    if (!m_session.signedIn())
        co_return;
    if (!silent) {
        m_securityBusy = true;
        setSecurityNotice(QString());
    }
    const QPointer<SecurityStore> alive(this);
    // The three settle tasks write into these locals by reference, so this frame must stay until
    // all three have been awaited.
    std::optional<VeluntSecuritySummary> summary;
    std::optional<QList<VeluntDeviceSession>> devices;
    std::optional<QList<VeluntSecurityEvent>> events;
    std::optional<QString> failure;
    // All three are under way before the first is awaited.
    auto summaryDone = settle(m_api.securitySummary(), summary, failure);
    auto devicesDone = settle(m_api.profileDevices(), devices, failure);
    auto eventsDone = settle(m_api.securityEvents(), events, failure);
    co_await std::move(summaryDone);
    co_await std::move(devicesDone);
    co_await std::move(eventsDone);
    // The store may have been destroyed while the requests ran; the locals are still valid then,
    // the members are not.
    if (!alive)
        co_return;
    // All or nothing: if only the events fail, the summary and devices that did arrive are dropped
    // too, and the older values stay together on screen.
    if (failure) {
        m_securityNotice = QStringLiteral("Security status unavailable: ") + *failure;
    } else {
        _applySecuritySummary(*summary);
        m_deviceSessions = std::move(*devices);
        m_securityEvents = std::move(*events);
    }
    m_securityBusy = false;
    notifyListeners();
}

void SecurityStore::_applySecuritySummary(const VeluntSecuritySummary &summary)
{
    m_securityActiveSessions = summary.activeSessions;
    m_securityRiskySessions = summary.riskySessions;
    m_securityUnacknowledgedCritical = summary.unacknowledgedCritical;
    m_securityHighestRisk = summary.highestRisk;
}

QCoro::Task<> SecurityStore::revokeDeviceSession(QString id)
{
    // The lambda reads id by reference; that holds because this coroutine, which owns the copy,
    // waits until runBusyStep is done.
    co_await runBusyStep(&SecurityStore::m_securityBusy, QStringLiteral("Device revoke failed: "),
        [&]() -> QCoro::Task<> {
            co_await m_api.revokeDeviceSession(id);
            // Set before the reload, which keeps it unless the reload itself fails and puts its
            // own message there. If the revoke throws, neither this nor the reload happens.
            m_securityNotice = QStringLiteral("Device session revoked");
            co_await refreshSecurity(true);
        });
}

QCoro::Task<> SecurityStore::revokeOtherDeviceSessions()
{
    co_await runBusyStep(
        &SecurityStore::m_securityBusy, QStringLiteral("Revoke failed: "), [&]() -> QCoro::Task<> {
            co_await m_api.revokeOtherDeviceSessions();
            m_securityNotice = QStringLiteral("Other sessions revoked");
            co_await refreshSecurity(true);
        });
}

// Takes no busy flag, so several events can be acknowledged side by side. Success is shown by the
// reloaded list, without a notice.
QCoro::Task<> SecurityStore::acknowledgeSecurityEvent(QString id)
{
    const QPointer<SecurityStore> alive(this);
    try {
        co_await m_api.acknowledgeSecurityEvent(id);
    } catch (const std::exception &error) {
        if (alive)
            setSecurityNotice(QStringLiteral("Security event update failed: ") + errorText(error));
        co_return;
    }
    if (alive)
        co_await refreshSecurity(true);
}

void SecurityStore::showSecurity(const VeluntSecuritySummary &summary,
    QList<VeluntDeviceSession> devices, QList<VeluntSecurityEvent> events)
{
    _applySecuritySummary(summary);
    m_deviceSessions = std::move(devices);
    m_securityEvents = std::move(events);
    notifyListeners();
}

void SecurityStore::resetToSignedOut()
{
    m_securityBusy = false;
    m_securityNotice.clear();
    // An empty summary brings the four risk values back to the record's own defaults.
    _applySecuritySummary({});
    m_deviceSessions.clear();
    m_securityEvents.clear();
    m_credentialsBusy = false;
    m_totpSetup.reset();
    m_privacyBusy = false;
    m_privacyNotice.clear();
    notifyListeners();
}

QString SecurityStore::compactUserAgent(const QString &text)
{
    return SecurityText::compactUserAgent(text);
}

QString SecurityStore::formatSecurityTime(const QString &text)
{
    return SecurityText::formatSecurityTime(text);
}

QString SecurityStore::shortUserId(const QString &id)
{
    return SecurityText::shortUserId(id);
}

QColor SecurityStore::riskColor(const QString &level, const QColor &primary)
{
    return SecurityText::riskColor(level, primary);
}

QColor SecurityStore::severityColor(
    const QString &severity, const QColor &primary, const QColor &secondary)
{
    return SecurityText::severityColor(severity, primary, secondary);
}
