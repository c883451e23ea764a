#pragma once

#include "core/record_list_model.h"
#include "core/store.h"
#include "core/while_alive.h"

#include <QCoroTask>
#include <QList>

// An area's share of the primary content when it is one list: the service
// records request answers, as view records, handed to show once every area's
// share arrived.
template <typename Item, typename Record, typename Show>
QCoro::Task<VeluntStore::ShowContent> fetchItems(
    const QObject *owner, QCoro::Task<QList<Record>> request, Show show)
{
    const QList<Item> items = itemsFromApi<Item>(co_await whileAlive(owner, std::move(request)));
    co_return [show, items] { show(items); };
}
