// kivctl legacy: the older generations' message services of the simulated Kiv.
//   legacy user add NAME PASSWORD|-    a user of the TCP service ("-": the password
//                                      is the first line of standard input); only
//                                      the MD5 digest is kept
//   legacy user del NAME
//   legacy obj set G O I VALUE | get G O I    an object of the SPCMP store
//   legacy cmd MATCH REPLY [STATUS]     a scripted text command ('*' at the end of
//                                      MATCH: every command beginning so)
//   legacy cmds --clear                drop the scripted commands
//   legacy log set|slice ...           the logs (cmd_legacylogs.cpp)
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "kivctl.hpp"
#include "kivmodel.hpp"
#include "legacy.hpp"

using namespace kivsim::kiv;

int LegacyLogCmd(const std::vector<std::string>& args);   // cmd_legacylogs.cpp

namespace {

int Usage() {
    std::fprintf(stderr, "usage: kivctl legacy user add NAME PASSWORD|- | user del NAME |\n"
                         "       obj set G O I VALUE | obj get G O I | cmd MATCH REPLY [STATUS] | cmds --clear\n");
    return 2;
}

std::string Unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out.push_back(s[i]);
            continue;
        }
        char c = s[++i];
        out.push_back(c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c);
    }
    return out;
}

bool Numbers(const std::vector<std::string>& args, size_t from, unsigned out[3]) {
    for (int i = 0; i < 3; ++i) {
        auto n = ParseNumber(args[from + i], 255);
        if (!n) return false;
        out[i] = *n;
    }
    return true;
}

int LegacyCmd(const std::vector<std::string>& args) {
    if (int rc = LegacyLogCmd(args); rc >= 0) return rc;
    if (args.size() >= 3 && args[0] == "user") {
        if (args[1] == "add" && args.size() == 4) {
            std::string password = args[3];
            if (password == "-" && !std::getline(std::cin, password)) return Usage();
            Txn t;
            LegacyAddUser(t, args[2], password);
            return 0;
        }
        if (args[1] == "del" && args.size() == 3) {
            Txn t;
            return LegacyDeleteUser(t, args[2]) ? 0 : 1;
        }
        return Usage();
    }
    if (args.size() >= 5 && args[0] == "obj") {
        unsigned n[3];
        if (!Numbers(args, 2, n)) return Usage();
        Txn t;
        if (args[1] == "set" && args.size() == 6) {
            LegacySetObject(t, n[0], n[1], n[2], args[5]);
            return 0;
        }
        if (args[1] == "get" && args.size() == 5) {
            auto v = LegacyGetObject(t, n[0], n[1], n[2]);
            if (!v) return 1;
            std::printf("%s\n", v->c_str());
            return 0;
        }
        return Usage();
    }
    if (args.size() >= 3 && args.size() <= 4 && args[0] == "cmd") {
        auto status = args.size() == 4 ? ParseNumber(args[3], 255) : std::optional<uint32_t>(0);
        if (!status) return Usage();
        Txn t;
        LegacyAddCommand(t, args[1], Unescape(args[2]), static_cast<uint8_t>(*status));
        return 0;
    }
    if (args.size() == 2 && args[0] == "cmds" && args[1] == "--clear") {
        Txn t;
        LegacyClearCommands(t);
        return 0;
    }
    return Usage();
}

const KivctlCommand kLegacy{"legacy", "legacy user | obj | cmd | cmds   the older generations' message services",
                            LegacyCmd};
KivctlRegistrar reg(&kLegacy);

}  // namespace
