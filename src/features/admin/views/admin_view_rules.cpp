/*
 * Turns status strings and plain numbers from the admin state into colours and short display
 * texts. The functions keep no state, so the same arguments give the same result. Each colour
 * function tests the known statuses in turn and ends in a default: a colour passed in by the
 * caller, or red for a storage root. The text functions share one separator and two limits on how
 * much is shown.
 */
#include "features/admin/views/admin_view_rules.h"

namespace {

const QString separator = QStringLiteral(" • ");
constexpr int shownRoots = 4;
constexpr qsizetype shownDetails = 3;

} // namespace

QColor AdminViewRules::backupColor(const QString &status, const QColor &secondary)
{
    if (status == QLatin1String("ok") || status == QLatin1String("verified"))
        return teal();
    if (status == QLatin1String("stale"))
        return darkAmber();
    if (status == QLatin1String("missing") || status == QLatin1String("failed"))
        return redAccent();
    return secondary;
}

QColor AdminViewRules::storageRootColor(const QString &status)
{
    const QString lower = status.toLower();
    if (lower == QLatin1String("ok"))
        return teal();
    if (lower == QLatin1String("low_space"))
        return darkAmber();
    if (lower == QLatin1String("disabled"))
        return blueGrey();
    // An unknown or empty status also counts as trouble here, whereas backupColor gives such a
    // status the caller's neutral colour.
    return redAccent();
}

QColor AdminViewRules::outboxEventColor(
    const QString &status, const QColor &primary, const QColor &secondary)
{
    if (status == QLatin1String("failed"))
        return redAccent();
    if (status == QLatin1String("locked"))
        return darkAmber();
    if (status == QLatin1String("delayed"))
        return secondary;
    return primary;
}

QColor AdminViewRules::workerTaskColor(
    const QString &status, const QColor &primary, const QColor &faded)
{
    if (status == QLatin1String("failed"))
        return redAccent();
    if (status == QLatin1String("running"))
        return primary;
    return faded;
}

QString AdminViewRules::hoursLabel(const QVariant &hours)
{
    // Without this test a missing age would convert to 0 and read "0.0 h", as if it were known.
    if (!hours.isValid() || hours.isNull())
        return QStringLiteral("none");
    return oneDecimal(hours.toDouble()) + QStringLiteral(" h");
}

QString AdminViewRules::oneDecimal(double value)
{
    return QString::number(value, 'f', 1);
}

QString AdminViewRules::auditDetailsLine(const VeluntAuditEvent &event)
{
    const QStringList details = event.detailTexts();
    if (details.isEmpty())
        return event.target;
    // mid() stops at the end of the list, so two details give just those two.
    return details.mid(0, shownDetails).join(separator);
}

QString AdminViewRules::auditHeadline(const VeluntAuditEvent &event, const QString &systemName)
{
    return event.action + separator + event.actorUsername.value_or(systemName);
}

QString AdminViewRules::storageSubtitle(qint64 usable, qint64 total, double freeGb)
{
    // With 2, 5 and 12.34 this reads "2/5 roots • 12.3 GB free".
    return QStringLiteral("%1/%2 roots • %3 GB free")
        .arg(usable)
        .arg(total)
        .arg(oneDecimal(freeGb));
}

QString AdminViewRules::moreRootsLine(int roots)
{
    if (roots <= shownRoots)
        return QString();
    // Six roots give "+2 more roots".
    return QStringLiteral("+%1 more roots").arg(roots - shownRoots);
}

QString AdminViewRules::groupDetail(const VeluntWorkerDiagnosticGroup &group)
{
    // first() needs a non-empty list, so emptiness is tested before it.
    return group.kinds.isEmpty() ? group.recommendedAction : group.kinds.first().key;
}
