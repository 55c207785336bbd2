// kivctl sel|sdr add|list|clear (and sel time): the event log and the sensor
// data records, seeded from hex records (16 bytes for the SEL, 64 for SDRs),
// on the command line or one per line of a fixture file (--file PATH).
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "extcfg.hpp"
#include "ipmi.hpp"
#include "kivfw.hpp"
#include "kivctl.hpp"
#include "kivmodel.hpp"

using namespace kivsim::kiv;

namespace {

// Collects the texts from arguments and files in the order given, then parses them all. On false,
// out may already hold some records, so the caller must discard it.
bool CollectRecords(const std::vector<std::string>& args, size_t from, size_t size,
                    std::vector<Bytes>& out) {
    std::vector<std::string> texts;
    for (size_t i = from; i < args.size(); ++i) {
        // The option takes the next argument as its path and may be repeated or mixed with hex
        // records. As the last argument it has no path, so it is treated as a record and refused.
        if (args[i] == "--file" && i + 1 < args.size()) {
            std::ifstream f(args[++i]);
            if (!f) {
                std::fprintf(stderr, "kivctl: cannot read %s\n", args[i].c_str());
                return false;
            }
            for (std::string line; std::getline(f, line);) {
                // Fixture files may hold blank lines and lines starting with '#'; neither counts
                // as a record.
                if (line.empty() || line[0] == '#') continue;
                texts.push_back(line);
            }
        } else {
            texts.push_back(args[i]);
        }
    }
    for (const std::string& text : texts) {
        auto rec = ParseHex(text);
        // The length must match exactly, since records of one kind all have the same fixed size.
        if (!rec || rec->size() != size) {
            std::fprintf(stderr, "kivctl: a record is %zu bytes of hex: '%s'\n", size, text.c_str());
            return false;
        }
        out.push_back(*rec);
    }
    return true;
}

// Serves both record stores; sel picks the record size, the store functions and whether "time"
// exists. With no arguments it lists.
int RecordsCmd(const std::vector<std::string>& args, bool sel) {
    size_t size = sel ? 16 : 64;
    Txn t;
    std::string op = args.empty() ? "list" : args[0];
    if (op == "list") {
        for (const Bytes& r : sel ? SelRecords(t) : SdrRecords(t)) std::printf("%s\n", Hex(r).c_str());
        return 0;
    }
    if (op == "clear") {
        sel ? ClearSel(t) : ClearSdr(t);
        return 0;
    }
    if (op == "add") {
        std::vector<Bytes> recs;
        // All records are checked before the first is added, so one bad line in a file adds none
        // of them.
        if (!CollectRecords(args, 1, size, recs)) return 2;
        for (const Bytes& r : recs) sel ? AddSelRecord(t, r) : AddSdrRecord(t, r);
        return 0;
    }
    // Only the event log has a clock. For sdr this word falls through to the usage text.
    if (sel && op == "time") {
        if (args.size() == 1) {
            std::printf("%u\n", SelTime(t));
            return 0;
        }
        // With an argument the clock is set; without one it was printed above.
        auto v = ParseNumber(args[1]);
        if (!v) return 2;
        SetSelTime(t, *v);
        return 0;
    }
    std::fprintf(stderr, "usage: kivctl %s add HEX...|--file PATH | list | clear%s\n", sel ? "sel" : "sdr",
                 sel ? " | time [SECONDS]" : "");
    return 2;
}

int SelCmd(const std::vector<std::string>& args) { return RecordsCmd(args, true); }
int SdrCmd(const std::vector<std::string>& args) { return RecordsCmd(args, false); }

const KivctlCommand kSel{"sel", "sel add HEX...|--file PATH | list | clear | time [S]   the event log", SelCmd};
const KivctlCommand kSdr{"sdr", "sdr add HEX...|--file PATH | list | clear   the sensor data records", SdrCmd};
KivctlRegistrar r1(&kSel), r2(&kSdr);

// kivctl kivlog|tracelog|coredump set --file PATH | clear | show: the
// Kiv's own log texts (token 0x15, indexes 1, 3 and 2).
int LogText(const std::vector<std::string>& args, const char* name, unsigned index) {
    Txn t;
    const std::string op = args.empty() ? "show" : args[0];
    if (op == "show") {
        // A log with no record prints nothing and still succeeds.
        Bytes text = ExtCfgRecord(t, kLogToken, index).value_or(Bytes{});
        std::fwrite(text.data(), 1, text.size(), stdout);
        return 0;
    }
    if (op == "clear") {
        // Clearing writes an empty text under the same token and index.
        SetExtCfgRecord(t, kLogToken, index, {});
        return 0;
    }
    if (op == "set" && args.size() == 3 && args[1] == "--file") {
        // Binary mode keeps line endings and zero bytes exactly as they are in the file.
        std::ifstream f(args[2], std::ios::binary);
        if (!f) {
            std::fprintf(stderr, "kivctl: cannot read %s\n", args[2].c_str());
            return 2;
        }
        // The extra parentheses keep this from being read as a function declaration.
        Bytes text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        // The size is checked before the store, so a file that is too long leaves the previous
        // text in place.
        if (text.size() > 65535) {
            std::fprintf(stderr, "kivctl: a log text holds at most 65535 bytes\n");
            return 2;
        }
        SetExtCfgRecord(t, kLogToken, index, text);
        return 0;
    }
    std::fprintf(stderr, "usage: kivctl %s set --file PATH | clear | show\n", name);
    return 2;
}

// The index selects the stored text; the name appears only in the usage message.
int KivlogCmd(const std::vector<std::string>& args) { return LogText(args, "kivlog", kKivlogIndex); }
int TracelogCmd(const std::vector<std::string>& args) { return LogText(args, "tracelog", kTracelogIndex); }
int CoredumpCmd(const std::vector<std::string>& args) { return LogText(args, "coredump", kCoredumpIndex); }

const KivctlCommand kKivlog{"kivlog", "kivlog set --file PATH | clear | show   the controller log", KivlogCmd};
const KivctlCommand kTracelog{"tracelog", "tracelog set --file PATH | clear | show   the trace log", TracelogCmd};
const KivctlCommand kCoredump{"coredump", "coredump set --file PATH | clear | show   the core dump", CoredumpCmd};
// The registrars take the addresses of the commands above, so they stay below them to be
// initialised later.
KivctlRegistrar r3(&kKivlog), r4(&kTracelog), r5(&kCoredump);

}  // namespace
