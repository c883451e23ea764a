/*
 * Numbers a gadget's properties as roles in the order RecordListModel::data() uses to read them
 * back.
 */
#include "core/record_list_model.h"

QHash<int, QByteArray> RecordListModelBase::rolesOf(const QMetaObject &meta)
{
    QHash<int, QByteArray> roles { { modelDataRole, "modelData" } };
    for (int property = 0; property < meta.propertyCount(); ++property)
        roles.insert(modelDataRole + 1 + property, meta.property(property).name());
    return roles;
}
