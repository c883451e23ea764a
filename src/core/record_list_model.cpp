/*
 * Numbers a gadget's properties as roles: property 0 is modelDataRole + 1, property 1 is
 * modelDataRole + 2. RecordListModel::data reverses this offset, so both must agree.
 */
#include "core/record_list_model.h"

QHash<int, QByteArray> RecordListModelBase::rolesOf(const QMetaObject &meta)
{
    QHash<int, QByteArray> roles { { modelDataRole, "modelData" } };
    for (int property = 0; property < meta.propertyCount(); ++property)
        roles.insert(modelDataRole + 1 + property, meta.property(property).name());
    return roles;
}

QList<int> RecordListModelBase::changedRoles(
    const QMetaObject &meta, const void *before, const void *after)
{
    // Keeps the list non-empty; dataChanged takes an empty one as every role.
    QList<int> roles { modelDataRole };
    for (int property = 0; property < meta.propertyCount(); ++property) {
        const QMetaProperty read = meta.property(property);
        if (read.readOnGadget(before) != read.readOnGadget(after))
            roles.append(modelDataRole + 1 + property);
    }
    return roles;
}
