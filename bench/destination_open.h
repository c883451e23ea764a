#pragma once

#include "app/velunt_state.h"

#include <QString>

#include <functional>

// What the destination-open benchmark needs of a destination: its tab, how to
// fill its list with a given number of items, and the names of its first
// item and of its grid in the view.
struct DestinationOpen
{
    QString destination; // the tab's id, also named in the report
    QString item; // what one row is called in the report ("card", "book")
    std::function<void(VeluntState &, int count)> fill;
    std::function<QString(VeluntState &)> firstItemName;
    QString gridName;
};

// The benchmark's main: runs each list size in child processes of this
// program and prints the medians side by side.
int runDestinationOpenBench(int argc, char **argv, const DestinationOpen &destination);
