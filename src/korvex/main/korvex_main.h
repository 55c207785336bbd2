// Entry of korvex: operating-system start and stop. Local mode, which the
// entry falls back to when the command line names no -r, is LocalKorvexMain
// (korvex.h).
#pragma once

int KorvexOsInit();
int KorvexOsUninit();
void KorvexControlHandler(int signalNumber);

// The process exit status of a path's status: the operating system keeps
// only the low 8 bits, so a failure whose low byte is 0 exits with 1 instead
// of reading as success.
int KorvexExitStatus(int status);

// The same, and 1 in place of 0 when standard output or error lost a write
// (a pager that quit, a full disk): the command ran to its end without
// delivering all it printed.
int KorvexOutputStatus(int status);
