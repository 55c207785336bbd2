// kivctl fwupdate script STATE:DONE:TOTAL|fail... | show: what the Kiv's
// firmware-update progress (token 0xF1) answers once an update from TFTP
// has started, one step per read, the last repeating; a `fail` step
// answers that read with completion code 0xC1.
#include <cstdio>
#include <string>
#include <vector>

#include "kivctl.hpp"
#include "kivfw.hpp"
#include "kivmodel.hpp"

using namespace kivsim::kiv;

namespace {

bool ParseStep(const std::string& text, FwStep& step) {
    if (text == "fail") {
        step = {kFwFailStep, 0, 0};
        return true;
    }
    size_t a = text.find(':');
    size_t b = a == std::string::npos ? a : text.find(':', a + 1);
    if (b == std::string::npos) return false;
    auto s = ParseNumber(text.substr(0, a));
    auto d = ParseNumber(text.substr(a + 1, b - a - 1));
    auto n = ParseNumber(text.substr(b + 1));
    if (!s || !d || !n) return false;
    step = {*s, *d, *n};
    return true;
}

int FwCmd(const std::vector<std::string>& args) {
    Txn t;
    if (args.size() == 1 && args[0] == "show") {
        std::fputs(FwShow(t).c_str(), stdout);
        return 0;
    }
    if (args.size() >= 2 && args[0] == "script") {
        std::vector<FwStep> steps;
        for (size_t i = 1; i < args.size(); ++i) {
            FwStep s{};
            if (!ParseStep(args[i], s)) {
                std::fprintf(stderr, "kivctl: a step is STATE:DONE:TOTAL: '%s'\n", args[i].c_str());
                return 2;
            }
            steps.push_back(s);
        }
        SetFwScript(t, steps);
        return 0;
    }
    std::fprintf(stderr, "usage: kivctl fwupdate script STATE:DONE:TOTAL|fail... | show\n");
    return 2;
}

const KivctlCommand kFw{"fwupdate", "fwupdate script STATE:DONE:TOTAL|fail... | show   the update's progress", FwCmd};
KivctlRegistrar r(&kFw);

}  // namespace
