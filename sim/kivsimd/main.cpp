// kivsimd: the simulated controller's network services, on loopback only.
//
//   kivsimd [--ready-file PATH] [face options...]
//
// When every started face is listening, the ready file (if given) is written
// with one "what=port" line per bound port, then "ready" on its own line.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "face.hpp"
#include "simstate.hpp"

namespace {

std::vector<const KivsimFace*>& Faces() {
    // A function-local static is built on first use, so a face may register from a static
    // initialiser before main, whatever the order in which files are initialised.
    static std::vector<const KivsimFace*> faces;
    return faces;
}

// One "what=port" line for each port reported; main writes it to the ready file after the faces
// have started.
std::string g_ports;

void Usage(FILE* to) {
    std::fprintf(to, "usage: kivsimd [--ready-file PATH] [face options]\n");
    for (const KivsimFace* f : Faces()) std::fprintf(to, "%s", f->usage);
}

}  // namespace

void KivsimRegisterFace(const KivsimFace* face) { Faces().push_back(face); }

void KivsimReportPort(std::string_view what, int port) {
    g_ports += std::string(what) + "=" + std::to_string(port) + "\n";
}

// Exit codes: 0 after help or a normal stop, 1 when a face fails to start, 2 for a wrong command
// line or when no face is enabled.
int main(int argc, char** argv) {
    std::string readyFile;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") { Usage(stdout); return 0; }
        if (arg.substr(0, 2) != "--") { Usage(stderr); return 2; }
        std::string_view key = arg.substr(2), value;
        if (auto eq = key.find('='); eq != std::string_view::npos) {
            // The value is cut out before key is shortened, as both come from the same text:
            // "ready-file=/tmp/r" gives value "/tmp/r", then key "ready-file".
            value = key.substr(eq + 1);
            key = key.substr(0, eq);
        } else if (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0) {
            // The next argument is the value unless it starts with "--", so "-1" can be a value,
            // and an option followed by another option gets an empty one.
            value = argv[++i];
        }
        if (key == "ready-file") { readyFile = std::string(value); continue; }
        int claimed = 0;
        for (const KivsimFace* f : Faces()) {
            // A face answers 0 for an option that is not its own, a positive number when it took
            // it and a negative one for a bad value; the first non-zero answer ends the search.
            claimed = f->option(key, value);
            if (claimed != 0) break;
        }
        if (claimed == 0) { std::fprintf(stderr, "kivsimd: unknown option --%.*s\n", (int)key.size(), key.data()); return 2; }
        if (claimed < 0) { std::fprintf(stderr, "kivsimd: bad value for --%.*s\n", (int)key.size(), key.data()); return 2; }
    }

    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);  // inherited by the faces' threads
    // A write to a connection the peer has closed then returns an error instead of ending the
    // process.
    signal(SIGPIPE, SIG_IGN);

    std::vector<const KivsimFace*> started;
    for (const KivsimFace* f : Faces()) {
        if (!f->enabled()) continue;
        if (f->start() != 0) {
            std::fprintf(stderr, "kivsimd: face %s failed to start\n", f->name);
            for (const KivsimFace* s : started) s->stop();
            return 1;
        }
        started.push_back(f);
    }
    if (started.empty()) { std::fprintf(stderr, "kivsimd: no face enabled\n"); Usage(stderr); return 2; }

    if (!readyFile.empty()) {
        // The text goes to a temporary name and is renamed into place, so a program waiting for
        // the ready file doesn't find it half written.
        std::string tmp = readyFile + ".tmp";
        if (FILE* fp = std::fopen(tmp.c_str(), "w")) {
            std::fprintf(fp, "%sready\n", g_ports.c_str());
            std::fclose(fp);
            std::rename(tmp.c_str(), readyFile.c_str());
        }
    }

    int sig = 0;
    // The signals were blocked before the faces started, so one that arrives during start-up stays
    // pending and is taken here.
    sigwait(&set, &sig);
    for (const KivsimFace* s : started) s->stop();
    return 0;
}
