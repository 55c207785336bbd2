// The flash tools of the host, as the programs see them: started by path
// with their arguments, they log what they were given and end with the
// exit code the test chose for that tool name.
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "kivmodel.hpp"
#include "simstate.hpp"

using namespace kivsim::kiv;

int main(int argc, char** argv) {
    std::string name = argc > 0 && argv[0] ? argv[0] : "";
    if (auto slash = name.rfind('/'); slash != std::string::npos) name.erase(0, slash + 1);
    int code = 0;
    {
        Txn t;
        std::string text = t.ipmi().GetText("tool." + name + ".exit");
        if (!text.empty()) code = std::atoi(text.c_str());
    }
    std::vector<std::pair<std::string, std::string>> args{{"argc", std::to_string(argc - 1)}};
    for (int i = 1; i < argc; ++i) args.emplace_back("arg" + std::to_string(i), argv[i]);
    kivsim::LogRequest("tool", name, args, code);
    return code;
}
