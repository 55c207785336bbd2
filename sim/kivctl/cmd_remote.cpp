// kivctl remote-*: seeds the simulated Kiv's HTTPS pages (users, scripted
// command replies, fault rules, page settings).
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "kivctl.hpp"
#include "remotestore.hpp"

namespace {

namespace rs = kivsim::remote;

// Returns 2 for a command line that cannot be run; the commands keep 1 for a request the store did
// not carry out. The text goes to stderr, so stdout holds results only.
int Fail(const char* usage) {
    std::fprintf(stderr, "usage: kivctl %s\n", usage);
    return 2;
}

// Base 0 lets the prefix choose the base: "0x1F" gives 31 and "010" gives 8. Text without digits
// or beyond the range of long makes stol throw, which ends as false. *out is written only on
// success.
bool ParseNumber(const std::string& text, long* out) {
    try {
        size_t used = 0;
        long v = std::stol(text, &used, 0);
        // stol stops quietly at the first character it cannot use, so "12ab" would pass as 12
        // without this length check.
        if (used != text.size()) return false;
        *out = v;
        return true;
    } catch (...) {
        return false;
    }
}

// remote-user add NAME PASSWORD [--readonly] | del NAME | list
// A PASSWORD of "-" is read as one line from standard input.
const char* kUserUsage = "remote-user add NAME PASSWORD|- [--readonly] | del NAME | list";
int UserCmd(const std::vector<std::string>& args) {
    if (args.empty()) return Fail(kUserUsage);
    if (args[0] == "list" && args.size() == 1) {
        for (const auto& n : rs::ListUsers()) std::printf("%s\n", n.c_str());
        return 0;
    }
    if (args[0] == "del" && args.size() == 2) {
        if (rs::DeleteUser(args[1])) return 0;
        std::fprintf(stderr, "kivctl: no such user\n");
        return 1;
    }
    // A fourth word must be exactly --readonly, so further down the argument count alone serves as
    // the read-only flag.
    if (args[0] == "add" && (args.size() == 3 || (args.size() == 4 && args[3] == "--readonly"))) {
        std::string password = args[2];
        // An empty line is taken as an empty password; only input that ends before a line can be
        // read gives the usage text.
        if (password == "-" && !std::getline(std::cin, password)) return Fail(kUserUsage);
        return rs::AddUser(args[1], password, args.size() == 4) ? 0 : 1;
    }
    return Fail(kUserUsage);
}

// remote-exec set CMDLINE CODE OUTPUT | echo on|off | clear
const char* kExecUsage =
    "remote-exec set CMDLINE CODE OUTPUT | echo on|off | clear   scripted firmware replies\n"
    "      echo on: an unscripted line answers 0 with the words the Kiv's parser received";
// Each form is matched by word and exact argument count, and whatever matches none falls through
// to the usage text and 2.
int ExecCmd(const std::vector<std::string>& args) {
    if (args.size() == 1 && args[0] == "clear") return rs::ClearExecReplies() ? 0 : 1;
    // The echo switch is an ordinary setting stored through SetConfig, the same call remote-config
    // set makes, so the key "exec-echo" must not be reused there for something else.
    if (args.size() == 2 && args[0] == "echo" && (args[1] == "on" || args[1] == "off"))
        return rs::SetConfig("exec-echo", args[1]) ? 0 : 1;
    long code = 0;
    // The range is checked before the cast to 32 bits, because the cast would wrap: -1 would turn
    // into 0xFFFFFFFF.
    if (args.size() == 4 && args[0] == "set" && ParseNumber(args[2], &code) && code >= 0 && code <= 0xFFFFFFFFL) {
        return rs::SetExecReply(args[1], static_cast<uint32_t>(code), args[3]) ? 0 : 1;
    }
    return Fail(kExecUsage);
}

// remote-fault add PAGE COUNT KIND [ARG] | clear
const char* kFaultUsage =
    "remote-fault add PAGE COUNT KIND [ARG] | clear\n"
    "      PAGE: discover login ssn_stat exec putfile logout handshake any\n"
    "      KIND: http CODE | redirect [LOCATION|none] | refresh [URL] | drop | short | nolength |\n"
    "            big | stall | body TEXT | rc TEXT (login and exec: answer that RC) |\n"
    "            status N (putfile: answer the status word N) | pass (answer normally)";
int FaultCmd(const std::vector<std::string>& args) {
    if (args.size() == 1 && args[0] == "clear") return rs::ClearFaults() ? 0 : 1;
    long count = 0;
    // Only COUNT is checked here, and it must be at least 1. PAGE and KIND go to AddFault as
    // typed.
    if ((args.size() == 4 || args.size() == 5) && args[0] == "add" && ParseNumber(args[2], &count) && count > 0) {
        // A missing ARG becomes an empty string, so a rule given "" and a rule given no ARG are
        // the same from here on.
        rs::Fault f{args[1], count, args[3], args.size() == 5 ? args[4] : ""};
        return rs::AddFault(f) ? 0 : 1;
    }
    return Fail(kFaultUsage);
}

// remote-config set KEY VALUE | get KEY
const char* kConfigUsage =
    "remote-config set KEY VALUE | get KEY\n"
    "      KEY: endpoint-type endpoint-ver protocol-type protocol-ver login-state poll-states";
int ConfigCmd(const std::vector<std::string>& args) {
    if (args.size() == 3 && args[0] == "set") return rs::SetConfig(args[1], args[2]) ? 0 : 1;
    if (args.size() == 2 && args[0] == "get") {
        std::printf("%s\n", rs::GetConfig(args[1], "").c_str());
        return 0;
    }
    return Fail(kConfigUsage);
}

// remote-upload get TAG | list
const char* kUploadUsage = "remote-upload get TAG | list   files uploaded through putfile";
int UploadCmd(const std::vector<std::string>& args) {
    if (args.size() == 1 && args[0] == "list") {
        for (const auto& t : rs::ListUploads()) std::printf("%s\n", t.c_str());
        return 0;
    }
    if (args.size() == 2 && args[0] == "get") {
        auto bytes = rs::GetUpload(args[1]);
        // This tests whether the upload exists, not its length: an empty upload passes, prints
        // nothing and returns 0.
        if (!bytes) {
            std::fprintf(stderr, "kivctl: no upload with that tag\n");
            return 1;
        }
        // Written by length and without a newline, since the content may hold zero bytes and
        // redirected output should match the upload.
        std::fwrite(bytes->data(), 1, bytes->size(), stdout);
        return 0;
    }
    return Fail(kUploadUsage);
}

const KivctlCommand kUser{"remote-user", kUserUsage, UserCmd};
const KivctlCommand kExec{"remote-exec", kExecUsage, ExecCmd};
const KivctlCommand kFault{"remote-fault", kFaultUsage, FaultCmd};
const KivctlCommand kConfig{"remote-config", kConfigUsage, ConfigCmd};
// The constructor runs during static initialisation and gets the address of a command. Objects in
// one file are initialised in the order they are declared, so keep each command above its
// registrar and at namespace scope, where it lives as long as the program.
KivctlRegistrar regUser(&kUser);
KivctlRegistrar regExec(&kExec);
KivctlRegistrar regFault(&kFault);
KivctlRegistrar regConfig(&kConfig);
const KivctlCommand kUpload{"remote-upload", kUploadUsage, UploadCmd};
KivctlRegistrar regUpload(&kUpload);

}  // namespace
