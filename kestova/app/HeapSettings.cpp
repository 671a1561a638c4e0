// The allocator's settings, compiled into the program: the allocator reads
// them as it starts, before main, so no setting has to travel through the
// environment (where every program we start would inherit it).
//
// Opening a large ledger builds a few hundred megabytes of records. Faulted
// in 4 KiB at a time that costs more than decrypting and parsing them, above
// all on virtual machines, where each fault is dear; in transparent huge
// pages it is a 2 MiB fault each. Kernels that give huge pages only to those
// who ask ("madvise") get asked; where they are switched off ("never"),
// nothing changes. A user's own MALLOC_CONF is read after these and wins.
extern "C" {
extern const char *malloc_conf;
const char *malloc_conf = "thp:always";
}
