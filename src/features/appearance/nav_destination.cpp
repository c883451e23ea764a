/*
 * Supplies the starting order of the navigation tabs, as a new list on each call, so reordering
 * one leaves later calls unaffected.
 */
#include "features/appearance/nav_destination.h"

QList<NavDestinationSpec> defaultTabOrder()
{
    return {
        { QStringLiteral("books"), QStringLiteral("menu_book") },
        { QStringLiteral("exchange"), QStringLiteral("public") },
        { QStringLiteral("cloud"), QStringLiteral("cloud") },
        { QStringLiteral("chats"), QStringLiteral("forum") },
        { QStringLiteral("profile"), QStringLiteral("person") },
    };
}
