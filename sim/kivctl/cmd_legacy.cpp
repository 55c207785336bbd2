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
//   legacy cfg get GROUP OBJECT [INDEX]   a configuration object by name (the
//                                      stored value, a password's digest, or
//                                      the factory value)
//   legacy cfg set GROUP OBJECT INDEX VALUE
//   legacy file put|get|list|del ...   the file store (cmd_legacyfiles.cpp)
//   legacy seq MATCH STATUS [REPLY]    the next answer to the text command MATCH
//                                      ("sslcertdownload ", "sslcertget -t 2",
//                                      "sslcsrgen -g", "sslcsrgen -s", "d_fwupdate -s");
//                                      answers of one command are taken in turn,
//                                      then the model answers
//   legacy seqs --clear
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "kivctl.hpp"
#include "kivmodel.hpp"
#include "legacy.hpp"
#include "legacy_cfg.hpp"
#include "legacy_certs.hpp"

using namespace kivsim::kiv;

int LegacyLogCmd(const std::vector<std::string>& args);   // cmd_legacylogs.cpp
int LegacyFileCmd(const std::vector<std::string>& args);  // cmd_legacyfiles.cpp

namespace {

int Usage() {
    std::fprintf(stderr, "usage: kivctl legacy user add NAME PASSWORD|- | user del NAME |\n"
                         "       obj set G O I VALUE | obj get G O I | cmd MATCH REPLY [STATUS] | cmds --clear |\n"
                         "       cfg get GROUP OBJECT [INDEX] | cfg set GROUP OBJECT INDEX VALUE |\n"
                         "       file put NAME PATH|- | file get NAME [PATH] | file list | file del NAME |\n"
                         "       seq MATCH STATUS [REPLY] | seqs --clear\n");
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

// legacy cfg: the configuration groups by name.
int LegacyCfgCmd(const std::vector<std::string>& args) {
    bool get = args[1] == "get" && (args.size() == 4 || args.size() == 5);
    bool set = args[1] == "set" && args.size() == 6;
    if (!get && !set) return Usage();
    const LegacyCfgGroup* g = LegacyCfgGroupByName(args[2]);
    const LegacyCfgColumn* c = g ? LegacyCfgColumnByName(*g, args[3]) : nullptr;
    auto index = args.size() >= 5 ? ParseNumber(args[4], 255) : std::optional<uint32_t>(0);
    if (!c || !index) {
        std::fprintf(stderr, "kivctl legacy cfg: no object %s %s\n", args[2].c_str(), args[3].c_str());
        return 1;
    }
    Txn t;
    if (set) {
        LegacySetObject(t, g->id, c->id, g->maxIndex ? *index : 0, args[5]);
        return 0;
    }
    auto v = LegacyCfgValue(t, g->id, c->id, *index);
    if (!v) return 1;
    std::printf("%s\n", v->c_str());
    return 0;
}

// legacy seq / seqs: reply sequences of text commands; -1 when
// the words are not theirs.
int LegacySeqCmd(const std::vector<std::string>& args) {
    if (args.size() == 2 && args[0] == "seqs" && args[1] == "--clear") {
        Txn t;
        LegacyClearSequences(t);
        return 0;
    }
    if ((args.size() != 3 && args.size() != 4) || args[0] != "seq") return -1;
    auto status = ParseNumber(args[2], 255);
    if (!status) return -1;
    Txn t;
    LegacyAddSequence(t, args[1], static_cast<uint8_t>(*status), args.size() == 4 ? Unescape(args[3]) : "");
    return 0;
}

int LegacyCmd(const std::vector<std::string>& args) {
    if (args.size() >= 4 && args[0] == "cfg") return LegacyCfgCmd(args);
    if (int rc = LegacyLogCmd(args); rc >= 0) return rc;
    if (int rc = LegacyFileCmd(args); rc >= 0) return rc;
    if (int rc = LegacySeqCmd(args); rc >= 0) return rc;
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
