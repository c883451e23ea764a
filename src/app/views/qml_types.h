#pragma once

// Registers the core types with the QML module "Velunt"; the core library itself
// stays free of QML registration.
#include "app/velunt_state.h"

#include <QtQml/qqml.h>

struct VeluntStateForeign
{
    Q_GADGET
    QML_FOREIGN(VeluntState)
    QML_NAMED_ELEMENT(VeluntState)
};

struct RecordListModelForeign
{
    Q_GADGET
    QML_FOREIGN(RecordListModelBase)
    QML_NAMED_ELEMENT(RecordListModel)
    QML_UNCREATABLE("Lists belong to VeluntState")
};
