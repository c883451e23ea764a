#pragma once

#include "core/operation.h"
#include "core/record_list_model.h"
#include "core/store.h"
#include "features/admin/admin_api.h"

#include <QString>

#include <functional>

// The administrator levels the consoles ask for.
namespace AdminLevels {
// Every refresh and the outbox and worker actions.
inline constexpr qint64 operations = 2;
// The incident bundle and changes of the storage policy.
inline constexpr qint64 incidents = 3;
} // namespace AdminLevels

// One console of the administration panel: a small store of its own with its
// busy flag, its notice and its lists, so a change in one console touches only
// the bindings that read it. Each console names its busy flag and notice after
// itself (backupBusy, outboxNotice, ...).
class AdminConsole : public VeluntStore
{
    Q_OBJECT

public:
    // The current user's administrator level, read when an operation starts.
    using Level = std::function<qint64()>;

    AdminConsole(VeluntApi &api, Level level, QObject *parent = nullptr);

    bool busy() const { return m_busy; }
    QString notice() const { return m_notice; }

    // The defaults again (a sign-out).
    virtual void reset() = 0;

protected:
    OperationStatus status() { return { &m_busy, &m_notice, nullptr }; }
    // A refresh: level 2, runs while the console is busy too, leaves the
    // notice to its steps on success.
    Operation refreshOperation(bool silent, QString failurePrefix) const;
    // A command: the level it needs, one at a time within the console.
    Operation commandOperation(qint64 level, QString failurePrefix) const;
    void clearStatus();

    AdminApi m_api;
    Level m_level;
    bool m_busy = false;
    QString m_notice;
};

// Shows records in a console's list row by row: a row that changed is
// updated where it stands, the rest are appended or removed at the end. The
// lists are short and their records carry no identity to match by.
template <typename Record> void showInPlace(RecordListModel<Record> &model, QList<Record> records)
{
    const qsizetype common = std::min(model.size(), records.size());
    for (qsizetype row = 0; row < common; ++row) {
        if (!(model.at(row) == records.at(row)))
            model.replace(row, records.at(row));
    }
    while (model.size() > records.size())
        model.removeAt(model.size() - 1);
    for (qsizetype row = model.size(); row < records.size(); ++row)
        model.append(records.at(row));
}
