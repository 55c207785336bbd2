// getsel, getkivlog and gettracelog: the log is read in pages of at most
// 10 records, each printed as it arrives, optionally pausing after every
// screenful (--more).
#include <cstdlib>
#include <cstring>
#include <string>

#include "argtable_scope.h"
#include "oslib.h"
#include "output.h"
#include "remotesub.h"
#include "strlib.h"
#include "tracelog.h"
#include "transport/tryalloc.h"

namespace {

constexpr uint32_t kReplySize = 4096;
constexpr uint64_t kPageRecords = 10;
constexpr uint32_t kSelMaxRecords = 65535;   // what a SEL can hold: its record ids are 16 bits
constexpr uint32_t kScreenLines = 23;
constexpr const char* kSyntax = "The syntax of the command specified is not correct.";

int Syntax()
{
    KorvexError("%s", kSyntax);
    return 2;
}

// The number of "server-N"; false when the text is not of that form.
bool ServerNumber(const char* text, uint32_t* number)
{
    constexpr std::string_view kPrefix = "server-";
    std::string_view t(text ? text : "");
    if (!t.starts_with(kPrefix)) return false;
    t.remove_prefix(kPrefix.size());
    if (t.empty() || t.size() > 9 || t.find_first_not_of("0123456789") != std::string_view::npos) return false;
    *number = static_cast<uint32_t>(std::strtoul(std::string(t).c_str(), nullptr, 10));
    return true;
}

// Prints a page a line at a time, pausing when a screen is full. False
// when the user ended the listing.
bool PrintPaged(const char* page, uint32_t* shown)
{
    for (std::string_view line : RemoteKorvexPageLines(page)) {
        *shown += RemoteKorvexPageLineWeight(line);
        // The pause is for a person at a terminal, as in local mode.
        if (*shown > kScreenLines && KorvexProgressShown()) {
            KorvexPrintNoNewline("[more]");
            int key = getch();
            RemoteKorvexClearLine();
            if (key == 'q' || key == 'Q') return false;
            *shown = 0;
        }
        // A CR that ends the line stays its line end (KorvexPrint adds the LF).
        KorvexPrint("%s", std::string(line).c_str());
    }
    return true;
}

}  // namespace

int RemoteKorvexGetlog(XMLHTTP_CONTEXT** context, int argc, char** argv)
{
    if (!context || !argv || argc < 1) {
        TRACE_ASSERT_FAILED();
        return 2;
    }
    arg_lit* info = arg_lit0("i", nullptr, nullptr);
    arg_int* count = arg_int0("c", "count", "count", nullptr);
    arg_int* start = arg_int0("s", "start", "start", nullptr);
    arg_lit* more = arg_lit0(nullptr, "more", nullptr);
    arg_str* server = arg_str0("m", nullptr, "WORD", nullptr);
    arg_lit* all = arg_lit0("A", nullptr, nullptr);
    arg_int* delay = arg_int0("d", "delay", "delay", nullptr);
    arg_lit* e = arg_lit0("E", nullptr, nullptr);
    arg_lit* r = arg_lit0("R", nullptr, nullptr);
    arg_lit* o = arg_lit0("o", nullptr, nullptr);
    struct arg_end* end = arg_end(20);
    KorvexArgTable table(info, count, start, more, server, all, delay, e, r, o, end);
    if (!table.Built()) return 2;
    if (table.Parse(argc, argv) != 0) return Syntax();
    if (count->count > 0 && count->ival[0] < 1) {
        KorvexError("The number of records to display must be greater than zero.");
        return 2;
    }
    if (start->count > 0 && start->ival[0] < 1) {
        KorvexError("The starting record must be greater than zero.");
        return 2;
    }
    if (delay->count > 0 && delay->ival[0] < 0) return Syntax();
    if (info->count > 0 && server->count == 0 &&
        count->count + start->count + more->count + delay->count + e->count + r->count + o->count > 0) {
        return Syntax();
    }
    uint32_t serverNumber = 0;
    if (server->count > 0 && !ServerNumber(server->sval[0], &serverNumber)) {
        KorvexError("Invalid -m option. Try --more or refer help for proper usage");
        return 2;
    }
    auto reply = TryMakeBuffer(kReplySize);
    if (!reply) {
        KorvexError("Unable to allocate memory needed to perform operation.");
        return 1;
    }
    const char* name = argv[0];
    const std::string serverOption = server->count > 0 ? " -m server-" + std::to_string(serverNumber) : "";
    std::string command = std::string("korvex ") + name + " -i" + serverOption;
    uint32_t code = 1;
    if (!RemoteKorvexSend(*context, command.c_str(), reply.get(), kReplySize, &code)) return 1;
    if (code != 0) {
        if (reply[0]) KorvexPrint("%s", reply.get());
        return 1;
    }
    uint32_t records = 0;
    // A count the log cannot hold is no count: it would page for days.
    const bool sel = StrEqual(name, "getsel") != 0;
    if (!RemoteKorvexParseRecordCount(reply.get(), &records) || (sel && records > kSelMaxRecords)) {
        KorvexError("Unable to read the number of records.");
        return 1;
    }
    if (start->count > 0 && records < static_cast<uint32_t>(start->ival[0])) {
        KorvexError("Number of records specified exceeds number of records available.");
        return 1;
    }
    if (info->count > 0) return REMOTE_KORVEX_NOT_MINE;   // the firmware's own answer is shown
    if (records == 0) {
        KorvexError("There are no records available to display.");
        return 0;
    }
    // 64-bit arithmetic: no sum of 32-bit counts can wrap.
    const uint64_t show = count->count > 0 ? static_cast<uint64_t>(count->ival[0]) : records;
    uint64_t first = start->count > 0 ? static_cast<uint64_t>(start->ival[0]) : 1;
    const uint64_t last = std::min<uint64_t>(records, first + show - 1);
    std::string options;
    if (all->count > 0) options += " -A";
    if (delay->count > 0) options += " -d " + std::to_string(static_cast<unsigned>(delay->ival[0]));
    if (e->count > 0) options += " -E";
    if (r->count > 0) options += " -R";
    if (o->count > 0) options += " -o";
    options += serverOption;
    uint32_t shown = 0;
    for (; first <= last; first += kPageRecords) {
        const uint64_t batch = last >= first + kPageRecords - 1 ? kPageRecords : last - first + 1;
        command = std::string("korvex ") + name + " -c " + std::to_string(batch) + " -s " + std::to_string(first) +
                  options;
        code = 1;
        if (!RemoteKorvexSend(*context, command.c_str(), reply.get(), kReplySize, &code)) return 1;
        if (code != 0) {
            if (reply[0]) KorvexPrint("%s", reply.get());
            return 1;
        }
        if (more->count == 0) KorvexPrintNoNewline("%s", reply.get());
        else if (!PrintPaged(reply.get(), &shown)) return 0;
    }
    return 0;
}

int RemoteKorvexGetsel(XMLHTTP_CONTEXT** context, int argc, char** argv)
{
    if (argc < 1 || !argv || !StrEqual(argv[0], "getsel")) return REMOTE_KORVEX_NOT_MINE;
    return RemoteKorvexGetlog(context, argc, argv);
}

int RemoteKorvexGetkivlog(XMLHTTP_CONTEXT** context, int argc, char** argv)
{
    if (argc < 1 || !argv || !StrEqual(argv[0], "getkivlog")) return REMOTE_KORVEX_NOT_MINE;
    return RemoteKorvexGetlog(context, argc, argv);
}

int RemoteKorvexGettracelog(XMLHTTP_CONTEXT** context, int argc, char** argv)
{
    if (argc < 1 || !argv || !StrEqual(argv[0], "gettracelog")) return REMOTE_KORVEX_NOT_MINE;
    return RemoteKorvexGetlog(context, argc, argv);
}
