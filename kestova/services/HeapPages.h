#pragma once

namespace kestova {

// Starts the program again, once, with the C library's allocator asking the
// kernel for transparent huge pages for its heap. Opening a large ledger
// builds a few hundred megabytes of records; faulted in 4 KiB at a time
// that costs more than decrypting and parsing it, above all on virtual
// machines, where each fault is dear. Returns (and the program runs on as
// it is) when the allocator's setting is already there, including one the
// user set to turn it off, when the kernel gives no huge pages, or when the
// restart fails. Called first thing in main, before any thread starts.
void restartWithHugePageHeap(char **argv);

} // namespace kestova
