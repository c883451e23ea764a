#pragma once

#include "features/admin/admin_records.h"

#include <QColor>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// The colours and small texts the consoles draw from the state, kept out of
// QML so their exact comparisons can be tested without a window.
class AdminViewRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor teal READ teal CONSTANT)
    Q_PROPERTY(QColor deepOrange READ deepOrange CONSTANT)
    Q_PROPERTY(QColor redAccent READ redAccent CONSTANT)
    Q_PROPERTY(QColor darkAmber READ darkAmber CONSTANT)
    Q_PROPERTY(QColor blueGrey READ blueGrey CONSTANT)
    Q_PROPERTY(QColor deepPurple READ deepPurple CONSTANT)

public:
    using QObject::QObject;

    static QColor teal() { return QColor(0x00, 0x96, 0x88); }
    static QColor deepOrange() { return QColor(0xFF, 0x57, 0x22); }
    static QColor redAccent() { return QColor(0xFF, 0x52, 0x52); }
    static QColor darkAmber() { return QColor(0xFF, 0xA0, 0x00); } // amber 700
    static QColor blueGrey() { return QColor(0x60, 0x7D, 0x8B); }
    static QColor deepPurple() { return QColor(0x67, 0x3A, 0xB7); }

    // The backup status compared exactly: "Stale" is not "stale".
    Q_INVOKABLE static QColor backupColor(const QString &status, const QColor &secondary);
    // A storage root's status in any case: "LOW_SPACE" is "low_space".
    Q_INVOKABLE static QColor storageRootColor(const QString &status);
    Q_INVOKABLE static QColor outboxEventColor(
        const QString &status, const QColor &primary, const QColor &secondary);
    Q_INVOKABLE static QColor workerTaskColor(
        const QString &status, const QColor &primary, const QColor &faded);

    // An age in hours with one decimal and " h"; "none" without one.
    Q_INVOKABLE static QString hoursLabel(const QVariant &hours);
    Q_INVOKABLE static QString oneDecimal(double value);
    // The first three details as "key: value" joined with " • ", or the target.
    Q_INVOKABLE static QString auditDetailsLine(const VeluntAuditEvent &event);
    // The action, " • " and who did it (systemName for nobody).
    Q_INVOKABLE static QString auditHeadline(
        const VeluntAuditEvent &event, const QString &systemName);
    Q_INVOKABLE static QString storageSubtitle(qint64 usable, qint64 total, double freeGb);
    // The line under the first four roots; empty for four or fewer.
    Q_INVOKABLE static QString moreRootsLine(int roots);
    // A group's second line: its first task kind, else the recommended action.
    Q_INVOKABLE static QString groupDetail(const VeluntWorkerDiagnosticGroup &group);
};
