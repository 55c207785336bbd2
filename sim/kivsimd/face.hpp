// A face of kivsimd: one network service of the simulated controller.
//
// A face registers itself at static-initialisation time with a
// KivsimFaceRegistrar. kivsimd offers each command-line option
// "--key=value" (or "--key value") to every face until one claims it; a face
// that was given no option stays off. After all options are read, kivsimd
// starts the faces that are on: start() binds its listeners (port 0 picks a
// free port) and reports each bound port with KivsimReportPort, then returns;
// serving happens on the face's own threads. On SIGTERM or SIGINT kivsimd
// calls stop() of every started face and exits.
#pragma once

#include <string>
#include <string_view>

struct KivsimFace {
    const char* name;     // short name, e.g. "https"
    const char* usage;    // option lines for --help, each ending in '\n'
    // Returns 1 when the option belongs to this face, 0 when not, -1 when it
    // belongs to this face but its value is wrong (kivsimd exits 2).
    int (*option)(std::string_view key, std::string_view value);
    bool (*enabled)();
    int (*start)();       // 0 when listening
    void (*stop)();
};

void KivsimRegisterFace(const KivsimFace* face);

struct KivsimFaceRegistrar {
    explicit KivsimFaceRegistrar(const KivsimFace* face) { KivsimRegisterFace(face); }
};

// Reports a bound port; written to the ready file as "what=port".
void KivsimReportPort(std::string_view what, int port);
