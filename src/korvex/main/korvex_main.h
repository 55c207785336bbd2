// Entry of korvex: operating-system start and stop, and the local mode the
// entry falls back to when the command line names no -r.
#pragma once

int KorvexOsInit();
int KorvexOsUninit();
void KorvexControlHandler(int signalNumber);

// Local mode (superuser, object layer, local dispatcher).
int LocalKorvexMain(int argc, char** argv);

// The process exit status of a path's status: the operating system keeps
// only the low 8 bits, so a failure whose low byte is 0 exits with 1 instead
// of reading as success.
int KorvexExitStatus(int status);
