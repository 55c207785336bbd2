// kivctl mw: the firmware middleware of the simulated Kiv.
//   mw [on|off]     whether the middleware answers (no argument: print it)
#include <cstdio>
#include <string>
#include <vector>

#include "kivctl.hpp"
#include "kivmodel.hpp"

using namespace kivsim::kiv;

namespace {

int MwCmd(const std::vector<std::string>& args) {
    Txn t;
    Area& a = t.area(AreaId::Middleware);
    if (args.empty()) {
        std::printf("%s\n", a.GetOr("answers", {0})[0] ? "on" : "off");
        return 0;
    }
    if (args[0] == "on" || args[0] == "off") {
        a.Set("answers", {static_cast<uint8_t>(args[0] == "on")});
        return 0;
    }
    std::fprintf(stderr, "usage: kivctl mw [on|off]\n");
    return 2;
}

const KivctlCommand kMw{"mw", "mw [on|off]              whether the firmware middleware answers", MwCmd};
KivctlRegistrar reg(&kMw);

}  // namespace
