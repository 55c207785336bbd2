// getsel, gettracelog and getkivlog: the records of the Kiv's three logs
// through the message-log and log-record providers, as labelled blocks or
// one line a record, optionally a screenful at a time. One handler serves
// all three; each subcommand only names its log.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "argtable_scope.h"
#include "commonlog.h"
#include "oslib.h"
#include "output.h"
#include "strlib.h"
#include "subcommands.h"
#include "tracelog.h"

namespace {

// Lists a log in one pass: KorvexGetlog parses and checks the options, reads the log's NumRecords,
// then fetches the records by number and hands them one by one to PrintRecord. The printer returns
// the screen lines it counted, and the loop adds them up to decide when Pause may stop the
// listing. The total is read once, before the loop, so the range stays fixed while records are
// printed. The handlers and help printers at the end only bind a log or command name to the shared
// functions.
constexpr const char* kLogClass = "OEM_QARN_MessageLog";
constexpr const char* kRecordClass = "OEM_QARN_LogRecord";
constexpr const char* kSyntax = "The syntax of the command specified is not correct.";
constexpr uint32_t kBufferSize = 1024;
// Compared only after a whole record, so a screen can run past it: 18 counted lines plus a record
// of 6 make 24 before the pause.
constexpr uint32_t kScreenLines = 20;
constexpr uint32_t kInterfaceNoFlush = 2;
constexpr uint32_t kInterfaceNoPause = 56;
constexpr size_t kLabelWidth = 13;   // "Description: "
constexpr size_t kLineWidth = 80;

// Uses the digit as an offset into the table, so "3" gives "Non-Critical". The size test comes
// first, which keeps empty or longer text from being indexed. A null pointer must not be passed,
// as no string_view can be built from it; PrintRecord asks HasSeverity first.
const char* SeverityText(std::string_view severity)
{
    static constexpr const char* kTexts[] = {"Unknown", "Informational", "Ok", "Non-Critical", "Critical",
                                             "Non-Recoverable"};
    if (severity.size() == 1 && severity[0] >= '0' && severity[0] <= '5') {
        return kTexts[severity[0] - '0'];
    }
    return "Unknown";
}

// A present severity other than "255" (no severity).
bool HasSeverity(const char* severity) { return severity != nullptr && strcmp(severity, "255") != 0; }

// The one exit for refused options, so they share an exit code. The message goes through "%s" and
// is never read as a format.
int Refuse(const char* message)
{
    KorvexError("%s", message);
    return KORVEX_SYNTAX_ERROR;
}

// The pause reads a key from the person at the terminal; with the output
// going to a pipe or a file there is nobody to see "[more]".
bool PauseShown() { return isatty(STDOUT_FILENO) == 1; }

// "[more]", one key, the prompt wiped. True when the key ends the listing.
bool Pause()
{
    KorvexPrintNoNewline("[more]");
    const int key = getch();
    KorvexClearProgressLine();
    return key == 'q' || key == 'Q';
}

// KorvexGetlog fills this by position, so a change in the order of the fields must be made there
// too.
struct Options {
    bool bare = false;
    bool oneLine = false;
    bool logData = false;
    bool rawOnly = false;
};

// Prints one record's properties; the number of lines it counted.
uint32_t PrintRecord(const ClientInterfaceTable* api, const ObjMgrInstance* instance, const Options& o)
{
    // A record may lack a property, so each pointer is tested for null before its text is used.
    auto value = [&](const char* name) { return api->instanceGetPropertyValue(instance, name); };
    const char* number = value("RecordNum");
    const char* stamp = value("Timestamp");
    const char* source = value("Source");
    const char* severity = value("Severity");
    const char* description = value("Description");
    const char* data = value("LogData");
    // With -R a record that has LogData ends here and adds nothing to the screen count; one
    // without it goes on to the layouts below.
    if (o.rawOnly && data != nullptr) {
        KorvexPrint("%s", data);
        return 0;
    }
    uint32_t lines = 0;
    if (o.oneLine) {
        std::string line;
        // Puts a space after each part that is present, so a missing one leaves no gap. The
        // description is added without it and closes the line, as in "<stamp> <source> Critical
        // <text>".
        auto part = [&line](const char* text) {
            if (text != nullptr) {
                line += text;
                line += ' ';
            }
        };
        part(stamp);
        part(source);
        if (HasSeverity(severity)) {
            part(SeverityText(severity));
        }
        if (description != nullptr) {
            line += description;
        }
        if (!line.empty()) {
            KorvexPrint("%s", line.c_str());
        }
        lines = 1;
        if (o.logData && data != nullptr) {
            KorvexPrint("%s", data);
            if (strlen(data) >= kLineWidth) {
                ++lines;
            }
        }
        return lines;
    }
    // The one place where -A drops the labels. The caller passes the number of screen lines the
    // text counts for, as only it knows whether the text wraps.
    auto labelled = [&](const char* label, const char* text, uint32_t counted) {
        if (o.bare) {
            KorvexPrint("%s", text);
        } else {
            KorvexPrint("%s%s", label, text);
        }
        lines += counted;
    };
    if (number != nullptr && !o.bare) {
        labelled("Record:      ", number, 1);
    }
    if (stamp != nullptr) {
        labelled("Date/Time:   ", stamp, 1);
    }
    if (source != nullptr) {
        labelled("Source:      ", source, 1);
    }
    if (HasSeverity(severity)) {
        labelled("Severity:    ", SeverityText(severity), 0);
    }
    if (o.logData && data != nullptr) {
        labelled("Log Data:    ", data, 1);
    }
    if (description != nullptr) {
        const size_t length = strlen(description);
        // Text that just fills the 80 columns already counts as two lines. Behind the 13-column
        // label 66 characters count one line and 67 count two; with -A the step lies between 79
        // and 80.
        const bool wraps = o.bare ? length > kLineWidth - 1 : kLabelWidth + length >= kLineWidth;
        labelled("Description: ", description, wraps ? 2 : 1);
    }
    KorvexPrintRule('-');
    return lines + 1;
}

}  // namespace

// Settles every option error before the Kiv is asked for anything, so a bad command line costs no
// call. After that the order is total, start beyond the end, -i, empty log, listing.
int KorvexGetlog(KorvexExecutionContext* context, int argc, char** argv, const char* log)
{
    arg_lit* info = arg_lit0("i", nullptr, "display number of total records available");
    arg_int* count = arg_int0("c", "count", "<count>", "number of records to display");
    arg_int* start = arg_int0("s", "start", "<start>", "starting record number");
    arg_lit* more = arg_lit0(nullptr, "more", "display a screen at a time");
    arg_lit* oneLine = arg_lit0("o", nullptr, "display each record on a single line");
    arg_lit* bare = arg_lit0("A", nullptr, "do not display headers or labels");
    arg_lit* logData = arg_lit0("E", nullptr, "display RAW SEL data along with other record data");
    arg_lit* rawOnly = arg_lit0("R", nullptr, "display only RAW SEL data for each record");
    struct arg_end* end = arg_end(20);
    // Takes the entries over before the first check, so that each return below frees them. The end
    // entry must stay last, because argtable2 finds the end of the table by it.
    KorvexArgTable table(info, count, start, more, oneLine, bare, logData, rawOnly, end);

    if (context == nullptr || argv == nullptr || log == nullptr) {
        TRACE_ASSERT_FAILED();
        return KORVEX_SYNTAX_ERROR;
    }
    // The option pointers are read freely below, so a failed allocation has to stop here.
    if (!table.Built()) {
        return KORVEX_SYNTAX_ERROR;
    }
    if (table.Parse(argc, argv) != 0) {
        return Refuse(kSyntax);
    }
    const bool sel = strcmp(log, "SEL") == 0;
    if (logData->count > 0 && !sel) {
        return Refuse("The -E option is not valid for the specified log.");
    }
    if (rawOnly->count > 0 && !sel) {
        return Refuse("The -R option is not valid for the specified log.");
    }
    if (more->count > 0 && context->interfaceId == kInterfaceNoPause) {
        return Refuse("The -m option is not supported by the interface being used.");
    }
    if (count->count > 0 && count->ival[0] < 1) {
        return Refuse("The number of records to display must be greater than zero.");
    }
    if (start->count > 0 && start->ival[0] < 1) {
        return Refuse("The starting record must be greater than zero.");
    }
    // -A is missing from the sum because it is the one option -i accepts; it reduces the answer to
    // the bare number.
    if (info->count > 0 && (count->count + start->count + more->count + oneLine->count + logData->count +
                            rawOnly->count) > 0) {
        return Refuse(kSyntax);
    }

    const ClientInterfaceTable* api = context->clientInterface;
    char path[kBufferSize];
    char text[kBufferSize] = {};
    // Builds an instance path such as OEM_QARN_MessageLog.Name=SEL; the log name goes in exactly
    // as the handler gave it.
    if (!StrFormatBounded(path, sizeof path, "%s.%s=%s", kLogClass, "Name", log)) {
        return KORVEX_FAILURE;
    }
    const CIM_STATUS read = api->getProperty(context->handle, path, "NumRecords", sizeof text, text);
    if (read == CIM_ACCESS_DENIED) {
        KorvexError("Insufficient user privileges to perform operation.");
        return KORVEX_INSUFFICIENT_PRIVILEGES;
    }
    if (read != CIM_OK) {
        // A count the Kiv refused is a failure, never an empty log.
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: NumRecords of %s failed, CIM_STATUS = %u\n", TRACE_FILE,
                        __LINE__, log, read);
        return KORVEX_FAILURE;
    }
    const uint32_t total = StrToUINT32(text);
    // The cast cannot meet a negative number, since a start below 1 was refused above. An empty
    // log with -s 1 ends here as a failure, not at the "no records" note.
    if (start->count > 0 && total < static_cast<uint32_t>(start->ival[0])) {
        KorvexError("Starting record specified exceeds number of records available.");
        return KORVEX_FAILURE;
    }
    if (info->count > 0) {
        if (bare->count > 0) {
            KorvexPrint("%u", total);
        } else {
            KorvexPrint("Total Records: %d", static_cast<int>(total));
        }
        return KORVEX_SUCCESS;
    }
    if (total == 0) {
        KorvexPrint("There are no records available to display.");
        return KORVEX_SUCCESS;
    }

    // In 64 bits: a huge count lists to the end instead of wrapping.
    const uint64_t first = start->count > 0 ? static_cast<uint64_t>(start->ival[0]) : 1;
    const uint64_t number = count->count > 0 ? static_cast<uint64_t>(count->ival[0]) : total;
    // With 50 records, -s 45 and -c 10 the sum gives 54 and the total cuts it to 50, so six
    // records are listed. Both operands are at least 1, so the subtraction cannot wrap.
    const uint64_t last = std::min<uint64_t>(total, first + number - 1);
    const Options options{bare->count > 0, oneLine->count > 0, logData->count > 0, rawOnly->count > 0};
    // Away from a terminal --more is accepted but has no effect.
    const bool paging = more->count > 0 && PauseShown();
    uint32_t lines = 0;
    alignas(4) unsigned char buffer[kBufferSize];
    for (uint64_t record = first; record <= last; ++record) {
        // The same buffer is set up anew for each record, so nothing of one record may be used
        // after its pass.
        ObjMgrInstance* instance = api->initInstance(buffer, sizeof buffer);
        if (instance == nullptr) {
            KorvexError("Insufficient resources to perform operation.");
            return KORVEX_CONTEXT_NO_MEMORY;
        }
        // The path is formatted first and the Kiv is asked only when it fits. One unreadable
        // record ends the listing as a failure, although the records before it are already
        // printed.
        if (!StrFormatBounded(path, sizeof path, "%s.%s=%s,%s=%u", kRecordClass, "LogName", log, "RecordNum",
                              static_cast<unsigned>(record)) ||
            api->getInstance(context->handle, path, nullptr, instance) != CIM_OK) {
            KorvexError("Unable to read available log records.");
            return KORVEX_FAILURE;
        }
        lines += PrintRecord(api, instance, options);
        // Comes before the pause, so that the record is out when "[more]" waits for a key.
        if (context->interfaceId != kInterfaceNoFlush) {
            KorvexFlushOutputBuffer();
        }
        if (paging && lines >= kScreenLines) {
            if (Pause()) {
                return KORVEX_SUCCESS;
            }
            lines = 0;
        }
    }
    return KORVEX_SUCCESS;
}

// The command name decides whether -E and -R are shown, which matches KorvexGetlog refusing both
// for a log other than SEL.
int KorvexGetlogHelp(KorvexExecutionContext* /*context*/, const char* name, const char* description)
{
    const bool sel = strcmp(name, "getsel") == 0;
    const std::string rule(KORVEX_RULE_LENGTH, '-');
    KorvexPrint("%s", "");
    KorvexPrint("%s -- %s", name, description);
    KorvexPrint("\nUsage:\n");
    if (sel) {
        KorvexPrint(" korvex %s [-s <start>] [-c <count>] [-A] [-o] [-E] [-R] [--more]", name);
    } else {
        KorvexPrint(" korvex %s [-s <start>] [-c <count>] [--more] [-A] [-o]", name);
    }
    KorvexPrint(" korvex %s -i [-A]", name);
    KorvexPrint("%s", "");
    KorvexPrint("%s", rule.c_str());
    KorvexPrint("%s", "");
    KorvexPrint("Valid Options:\n");
    KorvexPrint(" -s : starting record number");
    KorvexPrint(" -c : number of records to display");
    KorvexPrint(" -i : display number of total records available");
    KorvexPrint(" --more : display a screen at a time");
    KorvexPrint(" -A : do not display headers or labels");
    KorvexPrint(" -o : display each record on a single line");
    if (sel) {
        KorvexPrint(" -E : display RAW SEL data along with other record data");
        KorvexPrint(" -R : display only RAW SEL data for each record");
    }
    KorvexPrint("%s", "");
    KorvexPrint("%s", rule.c_str());
    KorvexPrint("%s", "");
    KorvexPrint("Usage Examples:\n");
    KorvexPrint("- Display entire log:\n");
    KorvexPrint("  korvex %s\n", name);
    KorvexPrint("- Display number of records in log:\n");
    KorvexPrint("  korvex %s -i\n", name);
    KorvexPrint("%s", rule.c_str());
    KorvexPrint("%s", "");
    return KORVEX_SUCCESS;
}

// The log name must be spelled exactly like this: KorvexGetlog compares it with case and puts it
// into the instance paths.
KORVEX_DECLARE_HANDLER(KorvexGetsel) { return KorvexGetlog(context, argc, argv, "SEL"); }
KORVEX_DECLARE_HANDLER(KorvexGettracelog) { return KorvexGetlog(context, argc, argv, "TRACELOG"); }
KORVEX_DECLARE_HANDLER(KorvexGetkivlog) { return KorvexGetlog(context, argc, argv, "KIVLOG"); }

KORVEX_DECLARE_HELP(KorvexGetselHelp)
{
    return KorvexGetlogHelp(context, "getsel", "display records from the System Event Log (SEL)");
}
KORVEX_DECLARE_HELP(KorvexGettracelogHelp)
{
    return KorvexGetlogHelp(context, "gettracelog", "display the KIV diagnostic trace log");
}
KORVEX_DECLARE_HELP(KorvexGetkivlogHelp) { return KorvexGetlogHelp(context, "getkivlog", "display the KIV log"); }
