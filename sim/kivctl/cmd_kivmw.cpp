// kivctl mw: the firmware middleware of the simulated Kiv.
//   mw [on|off]                      whether it answers (no argument: print it)
//   mw delay N                       polls each command answers "in progress"
//   mw script MATCH REPLY [RC]       a scripted reply ("\r", "\n", "\t", "\\" in REPLY)
//   mw scripts [--clear]             list (or drop) the scripted replies
//   mw file put TYPE PATH | get TYPE | del TYPE    the file store
//   mw config GROUP OBJECT VALUE [INDEX]           a further configuration object
//   mw run LINE                      run one command line, print its answer
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fwcmd.hpp"
#include "kivctl.hpp"
#include "kivmodel.hpp"

using namespace kivsim::kiv;

namespace {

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

int Usage() {
    std::fprintf(stderr, "usage: kivctl mw [on|off] | delay N | script MATCH REPLY [RC] | scripts [--clear] |\n"
                         "       file put TYPE PATH|get TYPE|del TYPE | config GROUP OBJECT VALUE [INDEX] | run LINE\n");
    return 2;
}

int FileCmd(Txn& t, const std::vector<std::string>& args) {
    if (args.size() < 3) return Usage();
    auto type = ParseNumber(args[2], 31);
    if (!type) return Usage();
    Area& a = t.area(AreaId::Middleware);
    std::string key = "file." + std::to_string(*type);
    if (args[1] == "put" && args.size() == 4) {
        std::ifstream f(args[3], std::ios::binary);
        if (!f) {
            std::fprintf(stderr, "kivctl: cannot read %s\n", args[3].c_str());
            return 1;
        }
        std::ostringstream ss;
        ss << f.rdbuf();
        a.SetText(key, ss.str());
        return 0;
    }
    if (args[1] == "get") {
        auto v = a.Get(key);
        if (!v) return 1;
        std::fwrite(v->data(), 1, v->size(), stdout);
        return 0;
    }
    if (args[1] == "del") return a.Erase(key) ? 0 : 1;
    return Usage();
}

int MwCmd(const std::vector<std::string>& args) {
    Txn t;
    Area& a = t.area(AreaId::Middleware);
    if (args.empty()) {
        std::printf("%s\n", a.GetOr("answers", {0})[0] ? "on" : "off");
        return 0;
    }
    const std::string& op = args[0];
    if (op == "on" || op == "off") {
        a.Set("answers", {static_cast<uint8_t>(op == "on")});
        return 0;
    }
    if (op == "delay" && args.size() == 2) {
        auto n = ParseNumber(args[1], 255);
        if (!n) return Usage();
        a.Set("delay", {static_cast<uint8_t>(*n)});
        return 0;
    }
    if (op == "script" && (args.size() == 3 || args.size() == 4)) {
        auto rc = args.size() == 4 ? ParseNumber(args[3], 255) : std::optional<uint32_t>(0);
        if (!rc) return Usage();
        AddScriptedReply(t, args[1], Unescape(args[2]), static_cast<int>(*rc));
        return 0;
    }
    if (op == "scripts") {
        if (args.size() == 2 && args[1] == "--clear") {
            ClearScriptedReplies(t);
            return 0;
        }
        for (const auto& k : a.Keys("script."))
            std::printf("%s = %s\n", k.c_str(), EncodeValue(*a.Get(k)).c_str());
        return 0;
    }
    if (op == "file") return FileCmd(t, args);
    if (op == "config" && (args.size() == 4 || args.size() == 5)) {
        auto index = args.size() == 5 ? ParseNumber(args[4], 255) : std::optional<uint32_t>(0);
        if (!index) return Usage();
        SetStoredObject(t, args[1], *index, args[2], args[3]);
        return 0;
    }
    if (op == "run" && args.size() == 2) {
        FwReply r = RunFirmwareCommand(t, Unescape(args[1]));
        std::fwrite(r.text.data(), 1, r.text.size(), stdout);
        return r.rc;
    }
    return Usage();
}

const KivctlCommand kMw{"mw", "mw [on|off] | delay | script | scripts | file | config | run   the firmware middleware",
                        MwCmd};
KivctlRegistrar reg(&kMw);

}  // namespace
