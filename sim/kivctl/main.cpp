// kivctl SUBCOMMAND ARGS...: seeds and reads the simulation's state
// (KIVSIM_STATE), adds fault rules and prints the request log.
#include <cstdio>
#include <string>
#include <vector>

#include "kivctl.hpp"
#include "simstate.hpp"

namespace {

// Maps a subcommand name to a registered function and passes its status back as the exit status.
// Registrars fill one list during static initialisation; main and KivctlRun later scan it in
// order, so the first of two equal names wins. The list is a function-local static, built on first
// use, so a registrar in another source file can run before this file's globals are initialised.
std::vector<const KivctlCommand*>& Commands() {
    static std::vector<const KivctlCommand*> cmds;
    return cmds;
}

void Usage(FILE* to) {
    std::fprintf(to, "usage: kivctl SUBCOMMAND [ARGS...]\n");
    for (const KivctlCommand* c : Commands()) std::fprintf(to, "  %s\n", c->usage);
}

int LogCmd(const std::vector<std::string>& args) {
    kivsim::StateLock lock;
    if (!args.empty() && args[0] == "--clear") {
        return kivsim::WriteStateFile("requests.log", "") ? 0 : 1;
    }
    // A log that cannot be read prints nothing and still exits 0; only a failed --clear gives 1.
    auto log = kivsim::ReadStateFile("requests.log");
    if (log) std::fwrite(log->data(), 1, log->size(), stdout);
    return 0;
}

const KivctlCommand kLog{"log", "log [--clear]            print (or empty) the request log", LogCmd};
KivctlRegistrar regLog(&kLog);

}  // namespace

void KivctlRegister(const KivctlCommand* cmd) { Commands().push_back(cmd); }

int KivctlRun(const std::vector<std::string>& words) {
    // Must come before words.begin() + 1, which would be out of range for an empty line.
    if (words.empty()) return 2;
    std::vector<std::string> args(words.begin() + 1, words.end());
    for (const KivctlCommand* c : Commands()) {
        if (words[0] == c->name) return c->run(args);
    }
    std::fprintf(stderr, "kivctl: unknown subcommand '%s'\n", words[0].c_str());
    return 2;
}

int main(int argc, char** argv) {
    if (argc < 2) { Usage(stderr); return 2; }
    std::string name = argv[1];
    if (name == "help" || name == "--help" || name == "-h") { Usage(stdout); return 0; }
    std::vector<std::string> args(argv + 2, argv + argc);
    for (const KivctlCommand* c : Commands()) {
        if (name == c->name) return c->run(args);
    }
    std::fprintf(stderr, "kivctl: unknown subcommand '%s'\n", name.c_str());
    Usage(stderr);
    return 2;
}
