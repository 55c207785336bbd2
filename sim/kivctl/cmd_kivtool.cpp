// kivctl tool NAME exit N: the exit code of the flash tool stand-in started
// under NAME (0 until set).
#include <cstdio>
#include <string>
#include <vector>

#include "kivctl.hpp"
#include "kivmodel.hpp"

using namespace kivsim::kiv;

namespace {

int ToolCmd(const std::vector<std::string>& args) {
    if (args.size() == 3 && args[1] == "exit" && !args[2].empty() &&
        args[2].size() <= 3 &&
        args[2].find_first_not_of("0123456789") == std::string::npos && std::stoul(args[2]) <= 255) {
        Txn t;
        t.ipmi().SetText("tool." + args[0] + ".exit", args[2]);
        return 0;
    }
    std::fprintf(stderr, "usage: kivctl tool NAME exit N   (N from 0 to 255)\n");
    return 2;
}

const KivctlCommand kTool{"tool", "tool NAME exit N   the exit code of a flash tool stand-in", ToolCmd};
KivctlRegistrar r(&kTool);

}  // namespace
