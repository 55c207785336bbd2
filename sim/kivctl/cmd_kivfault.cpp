// kivctl fault add|list|clear: fault rules of the simulation.
#include <cstdio>
#include <string>
#include <vector>

#include "faults.hpp"
#include "kivctl.hpp"

using namespace kivsim::kiv;

namespace {

// An argument list that fits none of the three forms, including an empty one, ends at the usage
// text with exit code 2.
int FaultCmd(const std::vector<std::string>& args) {
    Txn t;
    if (!args.empty() && args[0] == "list") {
        for (const FaultRule& r : FaultRules(t)) {
            std::printf("%s %s %u", r.op.c_str(), r.kind.c_str(), r.count);
            for (const auto& [k, v] : r.match) std::printf(" %s=%s", k.c_str(), v.c_str());
            std::printf("\n");
        }
        return 0;
    }
    if (!args.empty() && args[0] == "clear") {
        ClearFaultRules(t);
        return 0;
    }
    if (args.size() >= 3 && args[0] == "add") {
        FaultRule r;
        r.op = args[1];
        r.kind = args[2];
        // The kind is checked before anything is stored; the operation name is taken as given.
        if (!ParseFaultKind(r.kind)) {
            std::fprintf(stderr, "kivctl: unknown fault kind '%s'\n", r.kind.c_str());
            return 2;
        }
        size_t i = 3;
        // The count is optional and recognised by having no '='. In "add OP KIND 3 a=1" the 3 is
        // the count and a=1 the match; without the 3, the rule keeps its default count.
        if (i < args.size() && args[i].find('=') == std::string::npos) {
            auto n = ParseNumber(args[i], 1000000);
            if (!n || *n == 0) {
                std::fprintf(stderr, "kivctl: bad count '%s'\n", args[i].c_str());
                return 2;
            }
            r.count = *n;
            ++i;
        }
        for (; i < args.size(); ++i) {
            size_t eq = args[i].find('=');
            // An empty name is refused, but an empty value such as "a=" is accepted.
            if (eq == std::string::npos || eq == 0) {
                std::fprintf(stderr, "kivctl: match must be NAME=VALUE, not '%s'\n", args[i].c_str());
                return 2;
            }
            r.match.emplace_back(args[i].substr(0, eq), args[i].substr(eq + 1));
        }
        // The rule is added only after every argument has parsed, so a bad match leaves the rule
        // list unchanged.
        AddFaultRule(t, r);
        return 0;
    }
    std::fprintf(stderr, "usage: kivctl fault add OP KIND [COUNT] [NAME=VALUE...] | list | clear\n");
    return 2;
}

const KivctlCommand kFault{"fault",
                           "fault add OP KIND [COUNT] [ARG=HEX...] | list | clear   next COUNT calls of OP fail",
                           FaultCmd};
KivctlRegistrar reg(&kFault);

}  // namespace
