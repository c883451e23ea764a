#pragma once

#include <QString>

// The app's window built in this process, as the client builds it, and taken
// either through the first-run path (onboarding, then sign-in with the demo
// account through the sign-in screen) or straight into a stored session; once
// the main frame has settled, prints "<RSS MB> <private MB> <CPU ms>" to
// standard output.
int runEntryPath(int argc, char **argv, bool firstRun, const QString &password, int settleSeconds);
