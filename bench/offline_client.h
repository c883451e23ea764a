#pragma once

// What the benchmarks of a client without a server share: a signed-in state
// whose requests go to a closed port, and the process's resident memory.
#include "app/velunt_state.h"

#include <memory>

// Signed in as "bench", onboarding done, with nothing stored in a secure store.
std::unique_ptr<VeluntState> signedInOfflineClient();

// This process's resident memory (VmRSS), in MB.
double residentMb();
