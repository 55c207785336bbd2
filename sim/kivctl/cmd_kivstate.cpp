// kivctl subcommands that seed and read the simulated Kiv's state:
//   state get|set|del|dump, type, user, replies
#include <cstdio>
#include <string>
#include <vector>

#include "ipmi.hpp"
#include "kivctl.hpp"
#include "kivmodel.hpp"
#include "simstate.hpp"

using namespace kivsim::kiv;

namespace {

// "[AREA/]KEY", the area ipmi when none is named.
bool SplitKey(const std::string& keyText, AreaId& area, std::string& key) {
    // The first slash ends the area name and later ones stay in the key: ipmi/a/b gives the area
    // ipmi and the key a/b.
    size_t slash = keyText.find('/');
    area = AreaId::Ipmi;
    key = keyText;
    if (slash != std::string::npos) {
        auto a = AreaByName(keyText.substr(0, slash));
        if (!a) {
            std::fprintf(stderr, "kivctl: unknown area in '%s'\n", keyText.c_str());
            return false;
        }
        area = *a;
        key = keyText.substr(slash + 1);
    }
    // This runs on what follows the slash, so a word that names an area and nothing else, such as
    // ipmi/, is refused as an empty key.
    if (key.empty() || key.find_first_of(" \t\n=") != std::string::npos) {
        std::fprintf(stderr, "kivctl: bad key '%s'\n", keyText.c_str());
        return false;
    }
    return true;
}

// Exit codes tell the outcomes apart: 0 for done, 1 when get or del finds no such key, 2 for a
// malformed command or value.
int StateCmd(const std::vector<std::string>& args) {
    if (args.empty()) {
        std::fprintf(stderr, "usage: kivctl state get|set|del [AREA/]KEY [VALUE] | dump [AREA]\n");
        return 2;
    }
    const std::string& op = args[0];
    Txn t;
    if (op == "dump") {
        // Walking the areas by number relies on the AreaId values running from 0 without gaps,
        // with Count last.
        for (int i = 0; i < static_cast<int>(AreaId::Count); ++i) {
            auto id = static_cast<AreaId>(i);
            // An area name that matches none skips every area, so the dump prints nothing and
            // still returns 0.
            if (args.size() > 1 && args[1] != AreaName(id)) continue;
            for (const auto& [k, v] : t.area(id).All())
                std::printf("%s/%s = %s\n", AreaName(id), k.c_str(), EncodeValue(v).c_str());
        }
        return 0;
    }
    AreaId area;
    std::string key;
    // area has no value until SplitKey sets it, so the argument count is tested first and a failed
    // split returns before area is used.
    if (args.size() < 2 || !SplitKey(args[1], area, key)) return 2;
    if (op == "get") {
        auto v = t.area(area).Get(key);
        if (!v) {
            std::fprintf(stderr, "kivctl: no value for %s\n", args[1].c_str());
            return 1;
        }
        std::printf("%s\n", EncodeValue(*v).c_str());
        return 0;
    }
    // A set with too few or too many words matches no branch and ends at the general error below.
    if (op == "set" && args.size() == 3) {
        auto v = DecodeValue(args[2]);
        if (!v) {
            std::fprintf(stderr, "kivctl: value must be hex digits or a \"text\"\n");
            return 2;
        }
        t.area(area).Set(key, *v);
        return 0;
    }
    if (op == "del") return t.area(area).Erase(key) ? 0 : 1;
    std::fprintf(stderr, "kivctl: bad state command\n");
    return 2;
}

// Without a word it prints the type as two hex digits; with exactly one, a number up to 0xFF, it
// stores that as the new type.
int TypeCmd(const std::vector<std::string>& args) {
    Txn t;
    if (args.empty()) {
        std::printf("0x%02X\n", ControllerType(t));
        return 0;
    }
    auto v = ParseNumber(args[0], 0xFF);
    if (!v || args.size() != 1) {
        std::fprintf(stderr, "usage: kivctl type [CODE]\n");
        return 2;
    }
    SetControllerType(t, static_cast<uint8_t>(*v));
    return 0;
}

// user ID [name NAME] [password TEXT] [enable|disable] [access CHAN BYTE]
int UserCmd(const std::vector<std::string>& args) {
    auto id = args.empty() ? std::nullopt : ParseNumber(args[0], 16);
    // ID 0 parses as a number but is no user, so it needs its own test beside the upper bound of
    // 16.
    if (!id || *id == 0) {
        std::fprintf(stderr, "usage: kivctl user ID [name NAME] [password TEXT] [enable|disable] "
                             "[access CHAN BYTE]\n");
        return 2;
    }
    Txn t;
    Area& a = t.ipmi();
    std::string base = Key("user", *id);
    if (args.size() == 1) {
        // A user without a stored name reads as 16 zero bytes. Zero bytes are dropped below, so
        // both this default and the padding of a short name vanish from the output.
        Bytes name = a.GetOr(base + ".name", Bytes(16, 0));
        std::string text;
        for (uint8_t c : name)
            if (c) text.push_back(static_cast<char>(c));
        auto en = a.Get(base + ".enabled");
        // A flag that was never stored prints as unspecified, which keeps it distinct from a
        // stored disable. Of the password only its presence is shown.
        std::printf("name=%s enabled=%s password=%s\n", text.c_str(),
                    !en ? "unspecified" : ((*en)[0] == 1 ? "1" : "0"), a.Has(base + ".pw") ? "set" : "none");
        return 0;
    }
    // Words take effect from left to right, so settings can be combined in one call and a repeated
    // one ends with its last value. Each branch moves i past its own operands, and the loop steps
    // past the keyword.
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& w = args[i];
        if (w == "enable" || w == "disable") {
            // The comparison stores 1 for enable and 0 for disable, the same 1 that the listing
            // above tests for.
            a.Set(base + ".enabled", {static_cast<uint8_t>(w == "enable")});
        } else if (w == "name" && i + 1 < args.size() && args[i + 1].size() <= 16) {
            // Names are kept at a fixed 16 bytes padded with zeros: root takes 4 bytes and 12
            // zeros, while a name of 16 characters has no terminating zero.
            Bytes name(16, 0);
            for (size_t k = 0; k < args[i + 1].size(); ++k) name[k] = static_cast<uint8_t>(args[i + 1][k]);
            a.Set(base + ".name", name);
            ++i;
        } else if (w == "password" && i + 1 < args.size() && args[i + 1].size() <= 20) {
            Bytes pw = TextBytes(args[i + 1]);
            // What is stored is the result of PasswordDigest, not the text. The flag tells it
            // whether the password is longer than 16 bytes, so 16 characters give false and 17 to
            // 20 give true.
            a.Set(base + ".pw", PasswordDigest(pw.size() > 16, pw));
            ++i;
        } else if (w == "access" && i + 2 < args.size()) {
            auto ch = ParseNumber(args[i + 1], 15);
            auto v = ParseNumber(args[i + 2], 0xFF);
            if (!ch || !v) return 2;
            // Each channel from 0 to 15 has its own key, so setting the access byte of one leaves
            // the others as they were.
            a.Set(base + ".access." + std::to_string(*ch), {static_cast<uint8_t>(*v)});
            i += 2;
        } else {
            std::fprintf(stderr, "kivctl: bad user argument '%s'\n", w.c_str());
            return 2;
        }
    }
    return 0;
}

// Reply buffers the host library stand-in handed out and that were never
// released, one line per library load; the last line is the total.
int RepliesCmd(const std::vector<std::string>& args) {
    // The lock covers the whole command, so the text printed and the total come from the same
    // read.
    kivsim::StateLock lock;
    if (!args.empty() && args[0] == "--clear") return kivsim::WriteStateFile("hostbridge.replies", "") ? 0 : 1;
    std::string text = kivsim::ReadStateFile("hostbridge.replies").value_or("");
    unsigned long total = 0;
    size_t pos = 0;
    while ((pos = text.find("outstanding=", pos)) != std::string::npos) {
        // 12 is the length of "outstanding=". Moving past it puts strtoul on the digits and lets
        // the next search go forward; counts of 2 and 3 on two lines add up to 5.
        pos += 12;
        total += std::strtoul(text.c_str() + pos, nullptr, 10);
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::printf("outstanding %lu\n", total);
    // Only --check turns a nonzero total into exit code 1, after the report has been printed; a
    // plain call returns 0 whatever the total.
    return (!args.empty() && args[0] == "--check" && total != 0) ? 1 : 0;
}

const KivctlCommand kState{"state", "state get|set|del [AREA/]KEY [VALUE] | dump [AREA]   read or seed the model",
                           StateCmd};
const KivctlCommand kType{"type", "type [CODE]              read or set the controller type byte", TypeCmd};
const KivctlCommand kUser{"user", "user ID [name N] [password P] [enable|disable] [access CH BYTE]", UserCmd};
const KivctlCommand kReplies{"replies", "replies [--clear|--check] host library replies never released",
                             RepliesCmd};
// The registrars are given pointers, so the command objects must live as long as the program; they
// are also defined above so that they are initialised first.
KivctlRegistrar r1(&kState), r2(&kType), r3(&kUser), r4(&kReplies);

}  // namespace
