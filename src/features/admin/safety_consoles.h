/*
 * Declares three consoles that hold the service's last answers on backups, incidents and the audit
 * trail for QML and C++. A start method launches the matching coroutine, whose answer lands in the
 * private fields through the apply method; bindings then read them again on viewChanged. Values
 * the service may leave out stay optional for C++, and private view getters turn them into
 * something QML can show. The audit lists are models that live as long as their console, so their
 * properties are constant while their rows change.
 */
#pragma once

#include "features/admin/admin_console.h"

#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The service's backups.
class BackupConsole : public AdminConsole
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The consoles belong to the admin store")
    Q_PROPERTY(bool backupBusy READ busy NOTIFY viewChanged)
    Q_PROPERTY(QString backupNotice READ notice NOTIFY viewChanged)
    Q_PROPERTY(QString backupStatus READ backupStatus NOTIFY viewChanged)
    // Undefined when the service names no copy.
    Q_PROPERTY(QVariant backupLatestAgeHours READ latestAgeHoursView NOTIFY viewChanged)
    Q_PROPERTY(qint64 backupCount READ backupCount NOTIFY viewChanged)
    Q_PROPERTY(bool backupVerified READ backupVerified NOTIFY viewChanged)
    Q_PROPERTY(bool backupSecretsIncluded READ backupSecretsIncluded NOTIFY viewChanged)
    Q_PROPERTY(QStringList backupWarnings READ backupWarnings NOTIFY viewChanged)

public:
    using AdminConsole::AdminConsole;

    QString backupStatus() const { return m_backupStatus; }
    // C++ callers must check for a value before they use it; QML reads latestAgeHoursView()
    // instead.
    std::optional<double> backupLatestAgeHours() const { return m_backupLatestAgeHours; }
    qint64 backupCount() const { return m_backupCount; }
    bool backupVerified() const { return m_backupVerified; }
    bool backupSecretsIncluded() const { return m_backupSecretsIncluded; }
    QStringList backupWarnings() const { return m_backupWarnings; }

    QCoro::Task<> refreshBackupStatus(bool silent = false);
    // Replaces all the backup fields at once and leaves the notifying to the caller, so a listener
    // does not see half an answer.
    void _applyBackupStatus(const VeluntBackupStatus &status);
    // Clears the notice and busy state as well as the data, through clearStatus().
    void reset() override;

    // QML has nothing to await, so the task is dropped and the result shows up in backupBusy,
    // backupNotice and the data properties.
    Q_INVOKABLE void startRefresh(bool silent = false) { refreshBackupStatus(silent); }

private:
    // A QVariant is needed because a plain double could not tell a missing age from an age of 0.
    QVariant latestAgeHoursView() const;

    // Shown until the first answer, so that a view does not take a status that was never loaded
    // for a real one.
    QString m_backupStatus = QStringLiteral("unknown");
    // Empty both before the first answer and when an answer names no age.
    std::optional<double> m_backupLatestAgeHours;
    qint64 m_backupCount = 0;
    bool m_backupVerified = false;
    bool m_backupSecretsIncluded = false;
    QStringList m_backupWarnings;
};

// The service's incident state and its incident bundles.
class IncidentConsole : public AdminConsole
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The consoles belong to the admin store")
    Q_PROPERTY(bool incidentBusy READ busy NOTIFY viewChanged)
    Q_PROPERTY(QString incidentNotice READ notice NOTIFY viewChanged)
    Q_PROPERTY(qint64 incidentBundleCount READ incidentBundleCount NOTIFY viewChanged)
    Q_PROPERTY(qint64 incidentRecentErrorCount READ incidentRecentErrorCount NOTIFY viewChanged)
    Q_PROPERTY(qint64 incidentFailed READ incidentFailed NOTIFY viewChanged)
    Q_PROPERTY(QString incidentStatus READ incidentStatus NOTIFY viewChanged)
    // Empty when the service names no bundle.
    Q_PROPERTY(QString incidentBundleFilename READ bundleFilenameView NOTIFY viewChanged)
    Q_PROPERTY(QStringList incidentRecentErrors READ incidentRecentErrors NOTIFY viewChanged)

public:
    using AdminConsole::AdminConsole;

    qint64 incidentBundleCount() const { return m_incidentBundleCount; }
    qint64 incidentRecentErrorCount() const { return m_incidentRecentErrorCount; }
    qint64 incidentFailed() const { return m_incidentFailed; }
    QString incidentStatus() const { return m_incidentStatus; }
    // Keeps a missing bundle apart from an empty name, a difference that bundleFilenameView()
    // drops for QML.
    std::optional<QString> incidentBundleFilename() const { return m_incidentBundleFilename; }
    QStringList incidentRecentErrors() const { return m_incidentRecentErrors; }

    QCoro::Task<> refreshIncidentStatus(bool silent = false);
    // Also overwrites the bundle name, so an answer without one clears the name shown before.
    void _applyIncidentStatus(const VeluntIncidentStatus &status);
    // Level 3: the service assembles a bundle; the status is then read again.
    QCoro::Task<> createIncidentBundle(QString reason, QString totpCode);
    void reset() override;

    Q_INVOKABLE void startRefresh(bool silent = false) { refreshIncidentStatus(silent); }
    Q_INVOKABLE void startCreateIncidentBundle(const QString &reason, const QString &totpCode)
    {
        // The references from QML last only for this call; the coroutine takes both strings by
        // value and so keeps its own copies across its waits.
        createIncidentBundle(reason, totpCode);
    }

private:
    // A string property cannot carry a missing value, so both a missing and an empty name reach
    // QML as an empty string.
    QString bundleFilenameView() const { return m_incidentBundleFilename.value_or(QString()); }

    qint64 m_incidentBundleCount = 0;
    qint64 m_incidentRecentErrorCount = 0;
    // Filled from the answer's workersFailed, so it counts failed workers and not failed
    // incidents.
    qint64 m_incidentFailed = 0;
    // Filled from the answer's backupsStatus; the text here stands until the first answer.
    QString m_incidentStatus = QStringLiteral("unknown");
    std::optional<QString> m_incidentBundleFilename;
    QStringList m_incidentRecentErrors;
};

// The audit trail: counts by action and the newest entries.
class AuditConsole : public AdminConsole
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The consoles belong to the admin store")
    Q_PROPERTY(bool auditBusy READ busy NOTIFY viewChanged)
    Q_PROPERTY(QString auditNotice READ notice NOTIFY viewChanged)
    Q_PROPERTY(qint64 auditTotal READ auditTotal NOTIFY viewChanged)
    Q_PROPERTY(qint64 auditLast24h READ auditLast24h NOTIFY viewChanged)
    Q_PROPERTY(RecordListModelBase *auditByAction READ byActionModel CONSTANT)
    Q_PROPERTY(RecordListModelBase *auditEvents READ eventsModel CONSTANT)
    // The first action of auditByAction in the service's order; empty without one.
    Q_PROPERTY(QString auditLeadingAction READ auditLeadingAction NOTIFY viewChanged)

public:
    using AdminConsole::AdminConsole;

    qint64 auditTotal() const { return m_auditTotal; }
    qint64 auditLast24h() const { return m_auditLast24h; }
    // The rows keep the service's order, on which auditLeadingAction() depends.
    const RecordListModel<CountEntry> &auditByAction() const { return m_auditByAction; }
    const RecordListModel<VeluntAuditEvent> &auditEvents() const { return m_auditEvents; }
    QString auditLeadingAction() const
    {
        // The empty test must come first, as at(0) needs a row. With rows login and then delete,
        // the result is login, whatever their counts are.
        return m_auditByAction.isEmpty() ? QString() : m_auditByAction.at(0).key;
    }

    QCoro::Task<> refreshAuditTrail(bool silent = false);
    // Takes the totals as the service sends them; they are not added up from the rows, so they
    // need not match the lengths of the lists.
    void _applyAuditSummary(const VeluntAuditSummary &summary);
    void reset() override;

    Q_INVOKABLE void startRefresh(bool silent = false) { refreshAuditTrail(silent); }

private:
    // Hands QML the base type, since a property cannot name the template's row type in a useful
    // way.
    RecordListModelBase *byActionModel() { return &m_auditByAction; }
    RecordListModelBase *eventsModel() { return &m_auditEvents; }

    qint64 m_auditTotal = 0;
    qint64 m_auditLast24h = 0;
    // Owned by value and given the console as its argument, so the model goes away together with
    // the console.
    RecordListModel<CountEntry> m_auditByAction { this };
    RecordListModel<VeluntAuditEvent> m_auditEvents { this };
};
