// A kivctl subcommand group registers its subcommands with a
// KivctlRegistrar at static-initialisation time.
#pragma once

#include <string>
#include <vector>

struct KivctlCommand {
    const char* name;     // e.g. "log"
    const char* usage;    // one line, e.g. "log [--clear]  print the request log"
    // args excludes the subcommand name; returns the process exit status.
    int (*run)(const std::vector<std::string>& args);
};

void KivctlRegister(const KivctlCommand* cmd);

// Runs one kivctl command line in this process (words[0] the subcommand);
// the caller holds no transaction of the state while it runs.
int KivctlRun(const std::vector<std::string>& words);

struct KivctlRegistrar {
    explicit KivctlRegistrar(const KivctlCommand* cmd) { KivctlRegister(cmd); }
};
