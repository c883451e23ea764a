#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One change of an area's tables, run in a transaction of its own.
struct SchemaStep
{
    // Before each area kept its own version, one number (PRAGMA user_version)
    // counted the schema of all areas: the number that brought this step, so a
    // data folder of that time tells which steps it has. 0 for every later step.
    int sharedVersion = 0;
    QStringList statements;
};

// The schema of one area: step N brings it from version N to N + 1. A released
// step is never edited; a change is a new step at the end.
struct AreaSchema
{
    QString area; // the key its version is stored under; never renamed
    QList<SchemaStep> steps;
};
