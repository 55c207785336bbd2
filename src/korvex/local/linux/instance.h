// One local korvex at a time: the pid file names the process that runs.
#pragma once

enum KorvexInstanceResult {
    KORVEX_INSTANCE_CLAIMED,   // the pid file now names this process
    KORVEX_INSTANCE_BUSY,      // it names another korvex that is alive
    KORVEX_INSTANCE_FAILED,    // it cannot be written
};

// Claims the pid file at path for this process. A file naming a process
// that is gone, or one that is not korvex, is stale and replaced. The new
// file appears whole (written aside, then linked into place), and it stays
// after the run.
KorvexInstanceResult KorvexClaimInstance(const char* path);
