#pragma once

// The setter of a property that changes how an item looks: nothing happens
// when the value stays the same; otherwise the change is announced and the
// item is drawn again. Says whether the value changed.
template <typename Item, typename Value>
bool setRepaintingProperty(Item *item, Value &member, const Value &value, void (Item::*changed)())
{
    if (member == value)
        return false;
    member = value;
    Q_EMIT(item->*changed)();
    item->update();
    return true;
}
