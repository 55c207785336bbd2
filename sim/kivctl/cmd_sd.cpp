// kivctl sd ...: the simulated Kiv's SD card, its partitions, progress
// records, status overrides and boot partition.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "kivctl.hpp"
#include "kivmodel.hpp"

using namespace kivsim::kiv;

namespace {

// Puts the low byte first whatever the host's byte order: 0x00010203 becomes 03 02 01 00.
Bytes Le(uint32_t v) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}

int Bad(const std::string& what) {
    std::fprintf(stderr, "kivctl sd: bad argument '%s'\n", what.c_str());
    return 2;
}

// Labels fill exactly six bytes. "AB" becomes 41 42 00 00 00 00, while "ABCDEFGH" is cut to
// "ABCDEF" and has no terminating zero.
Bytes Label(const std::string& text) {
    Bytes b(6, 0);
    for (size_t i = 0; i < text.size() && i < 6; ++i) b[i] = static_cast<uint8_t>(text[i]);
    return b;
}

// Splits at the first '=', so "label=a=b" has the text "a=b". False means only that there is no
// '='. Text that is not a number leaves *value empty, and the caller decides whether that matters,
// because a label may be any text.
bool Pair(const std::string& arg, std::string* key, std::optional<uint32_t>* value, std::string* text) {
    size_t eq = arg.find('=');
    if (eq == std::string::npos) return false;
    *key = arg.substr(0, eq);
    *text = arg.substr(eq + 1);
    *value = ParseNumber(*text);
    return true;
}

// Reads its pairs from index 1, as args[0] is the word "card". Each pair goes to its own "card."
// entry, one byte for the flags and health, four bytes for size and free. Without pairs it sets
// nothing and returns 0.
int Card(Area& a, const std::vector<std::string>& args) {
    for (size_t i = 1; i < args.size(); ++i) {
        std::string key, text;
        std::optional<uint32_t> v;
        if (!Pair(args[i], &key, &v, &text) || !v) return Bad(args[i]);
        if (key == "present" || key == "enabled" || key == "init" || key == "wp" || key == "health") {
            a.Set("card." + key, {static_cast<uint8_t>(*v)});
        } else if (key == "size" || key == "free") {
            a.Set("card." + key, Le(*v));
        } else {
            return Bad(args[i]);
        }
    }
    return 0;
}

// part N label= size= emu= fmt= access= attach=
int Part(Area& a, const std::vector<std::string>& args) {
    if (args.size() < 2) return Bad("part");
    auto n = ParseNumber(args[1], 16);
    if (!n || *n == 0) return Bad(args[1]);
    // The record has 14 bytes: label in 0 to 5, emu 6, fmt 7, access 8, attach 9 and size in 10 to
    // 13. Starting from the stored record keeps the fields this command does not name.
    Bytes v = a.GetOr(Key("part", *n), {});
    // A partition not stored yet arrives empty and starts as zeros, as does a record of another
    // length; the fixed offsets below rely on 14 bytes.
    if (v.size() != 14) v.assign(14, 0);
    for (size_t i = 2; i < args.size(); ++i) {
        std::string key, text;
        std::optional<uint32_t> num;
        if (!Pair(args[i], &key, &num, &text)) return Bad(args[i]);
        // Handled before the number check, since a label need not be numeric.
        if (key == "label") {
            Bytes l = Label(text);
            std::copy(l.begin(), l.end(), v.begin());
            continue;
        }
        if (!num) return Bad(args[i]);
        if (key == "emu") v[6] = static_cast<uint8_t>(*num);
        else if (key == "fmt") v[7] = static_cast<uint8_t>(*num);
        else if (key == "access") v[8] = static_cast<uint8_t>(*num);
        else if (key == "attach") v[9] = static_cast<uint8_t>(*num);
        else if (key == "size") {
            // size=256 puts 00 01 00 00 in bytes 10 to 13.
            Bytes s = Le(*num);
            std::copy(s.begin(), s.end(), v.begin() + 10);
        } else {
            return Bad(args[i]);
        }
    }
    // Stored only after every pair has passed, so a bad argument leaves the old record as it was.
    // "part 3" with no pairs writes a zeroed record if there was none.
    a.Set(Key("part", *n), v);
    return 0;
}

int Show(Area& a) {
    for (const auto& [k, v] : a.All()) std::printf("%s = %s\n", k.c_str(), Hex(v).c_str());
    return 0;
}

int SdCmd(const std::vector<std::string>& args) {
    // The transaction lives until the command returns. The area reference comes from it and is
    // passed down to Card, Part and Show, so it must not be kept any longer.
    Txn t;
    Area& a = t.area(AreaId::Sd);
    // Has to come before args[0] is read.
    if (args.empty()) return Bad("");
    const std::string& what = args[0];
    if (what == "card") return Card(a, args);
    if (what == "part") return Part(a, args);
    if (what == "del" && args.size() == 2) {
        auto n = ParseNumber(args[1], 16);
        if (!n) return Bad(args[1]);
        a.Erase(Key("part", *n));
        return 0;
    }
    if (what == "progress" && args.size() == 5) {
        auto i = ParseNumber(args[1], 16), st = ParseNumber(args[2], 255), pct = ParseNumber(args[3], 255);
        auto op = ParseHex(args[4]);
        if (!i || !st || !pct || !op || op->size() != 1) return Bad(what);
        // The order within the record is state, percent, operation; the operation is typed in hex
        // and must be exactly one byte.
        a.Set(Key("progress", *i), {static_cast<uint8_t>(*st), static_cast<uint8_t>(*pct), (*op)[0]});
        return 0;
    }
    if (what == "status" && args.size() == 3) {
        auto sub = ParseHex(args[1]);
        auto byte = ParseNumber(args[2], 255);
        if (!sub || sub->size() != 1 || !byte) return Bad(what);
        char key[16];
        // The key is built from the parsed byte and not from the typed text, so 0x0A is filed as
        // "status.0a" however its digits were written. Nine characters and the terminator fit the
        // buffer.
        std::snprintf(key, sizeof key, "status.%02x", (*sub)[0]);
        a.Set(key, {static_cast<uint8_t>(*byte)});
        return 0;
    }
    if (what == "boot" && args.size() == 3) {
        auto flag = ParseNumber(args[2], 255);
        if (!flag) return Bad(args[2]);
        // The boot record is seven bytes, the six of the label followed by the flag.
        Bytes b = Label(args[1]);
        b.push_back(static_cast<uint8_t>(*flag));
        a.Set("boot", b);
        return 0;
    }
    if (what == "show") return Show(a);
    return Bad(what);
}

const KivctlCommand kSd{"sd",
                        "sd card [present= enabled= init= wp= health= size= free=] | part N [label= size= emu= fmt= "
                        "access= attach=] | del N | progress I STATE PCT OP | status SUB BYTE | boot LABEL FLAG | show",
                        SdCmd};
KivctlRegistrar regSd(&kSd);

}  // namespace
