/*
 * Loads the security center, revokes sessions, acknowledges events and offers the results to QML.
 * The actions put their requests into a steps coroutine and hand it to runOperation with a status,
 * which names the busy flag and the notice to use. refreshSecurity is the shared end point: the
 * revokes, the acknowledge and the sign-in path run it to bring counts, devices and events up to
 * date together. State is filled by refreshSecurity or showSecurity and emptied by
 * resetToSignedOut. The privacy settings are held by the account store, whose changes are passed
 * on as changes of this store.
 */
#include "features/security/security_store.h"

#include "features/security/security_text.h"
#include "services/errors.h"

namespace {

// Awaits a request that runs alongside others; its failure is kept, not thrown,
// so the others are awaited too before anything is shown.
template <typename Result>
QCoro::Task<> settle(
    QCoro::Task<Result> request, std::optional<Result> &result, std::exception_ptr &failure)
{
    // Both references point into the caller's frame, so the caller must await this task before
    // that frame ends. On failure the result stays empty.
    try {
        result = co_await std::move(request);
    } catch (...) {
        // The first failure wins. If two requests fail, the later error is dropped and a single
        // one is reported.
        if (!failure)
            failure = std::current_exception();
    }
}

template <typename Record> QVariantList variantList(const QList<Record> &records)
{
    QVariantList list;
    list.reserve(records.size());
    // Wrapping each record in a QVariant lets QML read its gadget properties. The list is a copy,
    // so later changes to the store do not reach it.
    for (const Record &record : records)
        list.append(QVariant::fromValue(record));
    return list;
}

} // namespace

// The session and the account are held by reference, so both must outlive this store.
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

Operation SecurityStore::securityOperation(QString failurePrefix) const
{
    Operation operation;
    operation.failurePrefix = std::move(failurePrefix);
    return operation;
}

QCoro::Task<> SecurityStore::refreshSecurity(bool silent)
{
    // Optional, so that a request that failed can be told from one that answered with an empty
    // list.
    std::optional<VeluntSecuritySummary> summary;
    std::optional<QList<VeluntDeviceSession>> devices;
    std::optional<QList<VeluntSecurityEvent>> events;
    const auto steps = [&]() -> QCoro::Task<> {
        std::exception_ptr failure;
        // All three are under way before the first is awaited.
        auto summaryDone = settle(m_api.securitySummary(), summary, failure);
        auto devicesDone = settle(m_api.profileDevices(), devices, failure);
        auto eventsDone = settle(m_api.securityEvents(), events, failure);
        co_await whileAlive(this, std::move(summaryDone));
        co_await whileAlive(this, std::move(devicesDone));
        co_await whileAlive(this, std::move(eventsDone));
        // Checked before the first assignment: if the devices fail while the other two succeed,
        // nothing is applied and the old data stays consistent. Past this point the three
        // optionals hold values, so dereferencing them is valid.
        if (failure)
            std::rethrow_exception(failure);
        _applySecuritySummary(*summary);
        m_deviceSessions = std::move(*devices);
        m_securityEvents = std::move(*events);
    };
    Operation refresh = securityOperation(QStringLiteral("Security status unavailable: "));
    refresh.guard = OperationGuard::signedIn(m_session);
    // The revokes call this from inside their own steps, while the security busy flag they share
    // with it is in use. A refresh that gave way to that flag would not run there.
    refresh.skipWhileBusy = false;
    refresh.silent = silent;
    co_await runOperation(*this, securityStatus(), std::move(refresh), steps);
}

QCoro::Task<> SecurityStore::refreshAfterSignIn()
{
    co_await refreshSecurity(true);
    // Starts once the security refresh has ended. That one reports its failure in its notice
    // instead of throwing, so the privacy settings are still loaded.
    co_await refreshPrivacy(true);
}

void SecurityStore::_applySecuritySummary(const VeluntSecuritySummary &summary)
{
    // Does not notify, because callers set more fields after it and one signal should cover them
    // together. The summary's revokedSessions has no field here.
    m_securityActiveSessions = summary.activeSessions;
    m_securityRiskySessions = summary.riskySessions;
    m_securityUnacknowledgedCritical = summary.unacknowledgedCritical;
    m_securityHighestRisk = summary.highestRisk;
}

// The refresh after a revoke reports its own failure, which then replaces
// the revoke's success notice.
QCoro::Task<> SecurityStore::revokeDeviceSession(QString id)
{
    const auto steps = [&]() -> QCoro::Task<> {
        co_await whileAlive(this, m_api.revokeDeviceSession(id));
        // Set before the refresh, so a failure of the refresh can still take its place.
        m_securityNotice = QStringLiteral("Device session revoked");
        co_await refreshSecurity(true);
    };
    co_await runOperation(*this, securityStatus(),
        securityOperation(QStringLiteral("Device revoke failed: ")), steps);
}

QCoro::Task<> SecurityStore::revokeOtherDeviceSessions()
{
    const auto steps = [&]() -> QCoro::Task<> {
        co_await whileAlive(this, m_api.revokeOtherDeviceSessions());
        m_securityNotice = QStringLiteral("Other sessions revoked");
        co_await refreshSecurity(true);
    };
    co_await runOperation(
        *this, securityStatus(), securityOperation(QStringLiteral("Revoke failed: ")), steps);
}

// No busy flag: an acknowledge runs beside a refresh or a revoke.
QCoro::Task<> SecurityStore::acknowledgeSecurityEvent(QString id)
{
    // Set after the request returns, which tells the code below the operation whether it
    // succeeded.
    bool acknowledged = false;
    const auto steps = [&]() -> QCoro::Task<> {
        co_await whileAlive(this, m_api.acknowledgeSecurityEvent(id));
        acknowledged = true;
    };
    Operation acknowledge = securityOperation(QStringLiteral("Security event update failed: "));
    acknowledge.silent = true;
    // The null pointer stands for the missing busy flag; failures still go to the security notice.
    co_await runOperation(*this, { nullptr, &m_securityNotice }, std::move(acknowledge), steps);
    // A failed acknowledge skips the refresh, so its error is not followed by a reload that has
    // nothing new to fetch.
    if (acknowledged)
        co_await refreshSecurity(true);
}

void SecurityStore::showSecurity(const VeluntSecuritySummary &summary,
    QList<VeluntDeviceSession> devices, QList<VeluntSecurityEvent> events)
{
    _applySecuritySummary(summary);
    m_deviceSessions = std::move(devices);
    m_securityEvents = std::move(events);
    // One signal after the last field, so listeners do not see new counts beside old lists.
    notifyListeners();
}

void SecurityStore::resetToSignedOut()
{
    // The busy flags are cleared with the data, so a request still under way at sign-out does not
    // leave the panels busy for the next user.
    m_securityBusy = false;
    m_securityNotice.clear();
    // A default summary means zero counts and "normal" as the highest risk.
    _applySecuritySummary({});
    m_deviceSessions.clear();
    m_securityEvents.clear();
    m_credentialsBusy = false;
    // Drops the TOTP secret from the store along with its URI.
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
