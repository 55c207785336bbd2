// getsel, gettracelog and getkivlog through the middleware: the record
// count first, then pages of at most ten records, each printed as the
// firmware answers it.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "argtable_scope.h"
#include "kcspt.h"
#include "oslib.h"
#include "output.h"
#include "tracelog.h"

using namespace kcspt;

namespace {

// Turns one log subcommand line into a series of firmware requests. The three entry points differ
// only in the subcommand word they give to KcsPtGetlog, which checks the options, asks for the
// record count with -i and then works out the range to fetch. That range is requested page by page
// into one Reply, and each page is printed before the next request replaces it. With -m the pages
// go through PrintPaged, whose line count runs on across pages, so a screen can span two of them.
constexpr int64_t kPageSize = 10;
// The prompt comes once the count passes this: 23 short lines print without a stop, and the 24th
// brings up [more].
constexpr uint32_t kScreenLines = 23;
// A line of this many characters or more counts as two screen lines: 79 characters count 1, 80
// count 2.
constexpr size_t kLongLine = 80;

struct KcsPtGetlogTable {
    arg_lit* info = arg_lit0("i", nullptr, "display number of records");
    arg_int* count = arg_int0("c", "count", "<count>", "number of records to display");
    arg_int* start = arg_int0("s", "start", "<start>", "starting record number");
    arg_lit* more = arg_lit0("m", "more", "display a screen at a time");
    arg_lit* bare = arg_lit0("A", nullptr, "do not display headers or labels");
    arg_int* delay = arg_int0("d", "delay", "<delay>", "delay");
    arg_lit* extended = arg_lit0("E", nullptr, "display raw and extended data");
    arg_lit* raw = arg_lit0("R", nullptr, "display raw data only");
    arg_lit* oneLine = arg_lit0("o", nullptr, "display each record on a single line");
    // Stays the last member handed to the table, since argtable expects its end entry to close the
    // list.
    struct arg_end* end = arg_end(20);
};

// A page answer, a screenful at a time when the user asked for it and
// someone is there to read it. False when the user ended the listing.
bool PrintPaged(const char* text, uint32_t& lines)
{
    std::string_view rest(text);
    while (!rest.empty()) {
        size_t end = rest.find('\n');
        std::string line(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        // The carriage return is dropped before the length is taken, so it does not push a
        // 79-character line over the limit.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        KorvexPrint("%s", line.c_str());
        lines += line.size() >= kLongLine ? 2 : 1;
        // With no progress display there is no prompt and no wait for a key, and the listing runs
        // through to its end.
        if (lines > kScreenLines && KorvexProgressShown()) {
            KorvexPrintNoNewline("[more]");
            const int key = getch();
            KorvexClearProgressLine();
            if (key == 'q' || key == 'Q') return false;
            lines = 0;
        }
    }
    return true;
}

}  // namespace

// Takes the number after the first colon, or the whole text when there is no colon. "Records:
// 42\r\n" gives 42, while "42 records" is refused because something other than blanks follows the
// digits. The count is written only on success.
bool KcsPtLogCount(std::string_view answer, uint32_t* count)
{
    if (count == nullptr) return false;
    size_t colon = answer.find(':');
    std::string_view text = colon == std::string_view::npos ? answer : answer.substr(colon + 1);
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return false;
    text.remove_prefix(first);
    uint64_t value = 0;
    size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
        value = value * 10 + static_cast<uint64_t>(text[digits] - '0');
        // Stops at the eleventh digit, leading zeros included, so value cannot overflow its 64
        // bits before the range test below.
        if (++digits > 10) return false;
    }
    // The upper limit keeps the count within a signed 32-bit int, which the cast for the -i output
    // relies on.
    if (digits == 0 || value > 0x7FFFFFFFu) return false;
    if (text.substr(digits).find_first_not_of(" \t\r\n") != std::string_view::npos) return false;
    *count = static_cast<uint32_t>(value);
    return true;
}

int KcsPtGetlog(KorvexExecutionContext* context, int argc, char** argv, const char* word)
{
    KcsPtGetlogTable o;
    KorvexArgTable table(o.info, o.count, o.start, o.more, o.bare, o.delay, o.extended, o.raw, o.oneLine, o.end);
    if (context == nullptr || word == nullptr) {
        TRACE_ASSERT_FAILED();
        return Refuse(kSyntax);
    }
    if (int refused = Open(argc, argv, table); refused != KORVEX_SUCCESS) {
        return refused;
    }
    // ival[0] holds a user's value only when count is above zero, so each option is tested for
    // presence before its value is read.
    if (o.count->count > 0 && o.count->ival[0] < 1) {
        return Refuse("The number of records to display must be greater than zero.");
    }
    if (o.start->count > 0 && o.start->ival[0] < 1) {
        return Refuse("The starting record must be greater than zero.");
    }
    // -i asks for the count alone and refuses the options that choose or shape records. -A is not
    // in the sum, so it may stand beside -i.
    if ((o.info->count > 0 && (o.count->count + o.start->count + o.more->count + o.delay->count +
                               o.extended->count + o.raw->count + o.oneLine->count) > 0) ||
        (o.delay->count > 0 && o.delay->ival[0] < 0)) {
        return Refuse(kSyntax);
    }
    Reply reply;
    if (!reply.Allocate()) {
        return Refuse(kNoMemory, KORVEX_FAILURE);
    }

    Command ask;
    ask.Arg(word).Word("-i");
    if (uint32_t status = Send(ask, reply); status != 0) {
        return ReportStatus(status);
    }
    uint32_t total = 0;
    if (reply.HasError() || !KcsPtLogCount(reply.text(), &total)) {
        // Not a count: the firmware's answer is all there is to show.
        KorvexPrint("%s", reply.text());
        return KORVEX_FAILURE;
    }
    // The cast is sound because a start below 1 was refused above. Past this check the first
    // record lies within the log, except when the log is empty and no -s was given.
    if (o.start->count > 0 && static_cast<uint32_t>(o.start->ival[0]) > total) {
        KorvexError("Number of records specified exceeds number of records available.");
        return KORVEX_FAILURE;
    }
    if (o.info->count > 0) {
        KorvexPrint("Record Count = %d", static_cast<int>(total));
        return KORVEX_SUCCESS;
    }
    if (total == 0) {
        KorvexPrint("There are no records available to display.");
        return KORVEX_SUCCESS;
    }

    // 64-bit arithmetic, because -s and -c can each be near the int limit and their sum would
    // overflow 32 bits. With 25 records, -s 8 -c 15 gives last = min(22, 25) = 22, and the loop
    // asks for 10 records from 8, then 5 from 18.
    const int64_t first = o.start->count > 0 ? o.start->ival[0] : 1;
    const int64_t number = o.count->count > 0 ? o.count->ival[0] : total;
    const int64_t last = std::min<int64_t>(first + number - 1, total);
    uint32_t lines = 0;
    for (int64_t page = first; page <= last; page += kPageSize) {
        const int64_t size = std::min(kPageSize, last - page + 1);
        Command command;
        command.Arg(word).Word("-c").Number(size).Word("-s").Number(page);
        // Every page is a command of its own, so the display options have to be repeated on each
        // one.
        if (o.bare->count > 0) command.Word("-A");
        if (o.delay->count > 0) command.Word("-d").Number(o.delay->ival[0]);
        if (o.extended->count > 0) command.Word("-E");
        if (o.raw->count > 0) command.Word("-R");
        if (o.oneLine->count > 0) command.Word("-o");
        if (uint32_t status = Send(command, reply); status != 0) {
            return ReportStatus(status);
        }
        // An error in a later page ends the command as a failure; the pages before it are already
        // on the screen.
        if (reply.HasError()) {
            KorvexPrint("%s", reply.text());
            return KORVEX_FAILURE;
        }
        if (o.more->count == 0) {
            KorvexPrint("%s", reply.text());
        } else if (!PrintPaged(reply.text(), lines)) {
            // Quitting at the prompt is a normal end: no further page is requested and the result
            // is success.
            break;
        }
    }
    return KORVEX_SUCCESS;
}

int KcsPtGettracelog(KorvexExecutionContext* context, int argc, char** argv)
{
    return KcsPtGetlog(context, argc, argv, "gettracelog");
}

int KcsPtGetsel(KorvexExecutionContext* context, int argc, char** argv)
{
    return KcsPtGetlog(context, argc, argv, "getsel");
}

int KcsPtGetkivlog(KorvexExecutionContext* context, int argc, char** argv)
{
    return KcsPtGetlog(context, argc, argv, "getkivlog");
}
