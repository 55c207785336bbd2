// Secrets on the command line: a password, PIN or key given as an argument
// must not stay readable in the process list for the run.
#pragma once

// Copies every word that carries a secret (the password of -p before the
// subcommand; -p of remoteimage, norbalpartition and sslcertupload; the
// value of config for a password or key object) into storage of the process,
// wipes it where it stands at once and points argv at the copy, so that the
// parsers read the same words while /proc/PID/cmdline shows none of them.
// The copies are wiped when the process ends.
void KorvexHideSecretArguments(int argc, char** argv);
