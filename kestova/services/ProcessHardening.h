#pragma once

namespace kestova {

// Keeps the ledger key, the backup password and the open ledger out of core
// files: no core dump is written for this process and it is not dumpable
// (nor attachable by other processes of the user). Called first thing at
// start-up; true when both took effect.
bool disableCoreDumps();

} // namespace kestova
