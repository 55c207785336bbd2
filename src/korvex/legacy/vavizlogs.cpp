// The legacy log readers: the trace log (readsyslog), the Kiv's own log
// (gettamblog), the system event log (getsel), clearing the Kiv log and the
// core dump. Each reads slice after slice, works out from the answer where
// the next one starts, and ends when the controller says so; a controller
// whose answers do not move the read on is reported, never read forever.
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "getopt2.h"
#include "strlib.h"
#include "vaviz.h"
#include "vavizlogs.h"

namespace {

// With -m, a page is this many lines of the trace log or this many records of the other logs;
// getsel -E uses the smaller page below.
constexpr int kPageLines = 24;
constexpr int kSelPageExtended = 12;
constexpr const char* kMarker = "NEXTRECORD=";
// No real log needs more slices; a controller that keeps answering new
// offsets is stopped there.
constexpr size_t kMaxSlices = 65536;

// A buffer for one answer, always NUL-terminated within its 4096 bytes.
struct Answer {
    // The spare byte past VAVIZ_ANSWER_SIZE is where Send sets the closing NUL, so that an answer
    // filling the whole size still ends.
    std::string text = std::string(VAVIZ_ANSWER_SIZE + 1, '\0');
    // The controller's own result, apart from what Send returns. Callers test Send's return first
    // and look at this only when that was 0.
    int status = 0;
    char* data() { return text.data(); }
    // 0 or the transport code.
    int Send(const VavizLine& command)
    {
        // The buffer is reused for slice after slice; clearing it keeps the tail of a longer
        // earlier answer from being searched for markers or numbers.
        std::memset(text.data(), 0, text.size());
        int rc = vavizSendLine(command, text.data(), &status);
        text[VAVIZ_ANSWER_SIZE] = '\0';
        return rc;
    }
};

// Hands back the exit code along with the message, so that a read loop can end with a plain return
// of this call.
int NotAdvancing()
{
    vaviz_msgf(VAVIZ_MSG_ERR, "%s ERROR: log read did not advance\n", g_hdr);
    return 255;
}

int InvalidArgument()
{
    vaviz_msgf(VAVIZ_MSG_ERR, "%s ERROR: INVALID ARGUMENT\n", g_hdr);
    return 255;
}

// A number as strtoul with automatic base reads it, within [0, INT_MAX].
bool Count(const char* text, long* out)
{
    // On any failure *out keeps its old value. Base 0 means that "0x10" gives 16 and "010" gives
    // 8; "12x" is refused because the whole text must be used up.
    if (!text) return false;
    char* end = nullptr;
    // strtol sets errno only on an error, so a value left by an earlier call would otherwise look
    // like an overflow.
    errno = 0;
    long v = std::strtol(text, &end, 0);
    if (end == text || *end != '\0' || errno == ERANGE || v < 0 || v > INT_MAX) return false;
    *out = v;
    return true;
}

}  // namespace

// The handlers call this first to choose the command form: type 4 gets the plain command, every
// other type the one with -R.
int GetKivPFType(unsigned long* type)
{
    char value[80] = {};
    int status = 0;
    // Two results come back: rc tells whether the request got through, status what the controller
    // made of it. Both must be 0 before value is read, and the message shows rc in preference to
    // status.
    int rc = pLibkiv ? pLibkiv->spcmpObjectIdGet(g_vrlType, 1, 2, 0, value, sizeof value, &status)
                     : LIBKIV_NOT_INITIALIZED;
    value[sizeof value - 1] = '\0';
    if (rc != 0 || status != 0) {
        vaviz_msgf(VAVIZ_MSG_ERR, "%s ERROR: objectIdGet failure for pfTypeStr RC = %d\n", g_hdr,
                   rc != 0 ? rc : status);
        return 255;
    }
    *type = std::strtoul(value, nullptr, 16);
    return 0;
}

int vaviz_util_find_num(char* text, long* number)
{
    if (!text || !number || !text[0]) return 1;
    // Scans backwards: first over whatever follows the last digit, then over the digits
    // themselves. The casts keep bytes above 127 from reaching isdigit as negative values, which
    // is undefined.
    size_t end = std::strlen(text);
    while (end > 0 && !std::isdigit(static_cast<unsigned char>(text[end - 1]))) --end;
    if (end == 0) return 1;
    size_t start = end;
    while (start > 0 && std::isdigit(static_cast<unsigned char>(text[start - 1]))) --start;
    // The run is copied so that the conversion ends at its last digit whatever follows it in the
    // text. It holds digits only, so v cannot be negative and only the upper bound needs clamping.
    std::string run(text + start, end - start);
    errno = 0;
    long long v = std::strtoll(run.c_str(), nullptr, 0);
    if (errno == ERANGE || v > INT_MAX) v = INT_MAX;
    *number = static_cast<long>(v);
    // The character before the run goes too: "Total: 12\r\n" gives 12 and leaves "Total:". A run
    // at the very start leaves an empty text.
    text[start == 0 ? 0 : start - 1] = '\0';
    return 0;
}

char* strsearch(char* text, const char* pattern)
{
    if (!text || !pattern) return nullptr;
    return std::strstr(text, pattern);
}

bool vavizMorePrompt()
{
    vaviz_msg(VAVIZ_MSG_OUT, "[more]");
    // One character decides. Anything but q, Q or the end of input, a plain Enter included, goes
    // on to the next page.
    int c = std::getchar();
    if (c == EOF || c == 'q' || c == 'Q') {
        // Blanks overwrite the prompt when the listing stops; when it goes on, the carriage return
        // alone is enough, as the next page starts over it.
        vaviz_msgf(VAVIZ_MSG_OUT, "\r       ");
        return false;
    }
    vaviz_msgf(VAVIZ_MSG_OUT, "\r");
    return true;
}

// Parses and cuts the answer in place. The result's next is already corrected for the text cut
// off, so the caller can print the text and ask for next without losing or repeating a line.
VavizTraceSlice vavizTraceSlice(char* text, unsigned long current, int pageLines)
{
    VavizTraceSlice s;
    char* marker = strsearch(text, kMarker);
    if (!marker) return s;
    s.marker = true;
    *marker = '\0';
    // Read before the shortening below, while the number behind the marker is still in place. It
    // is hexadecimal, with or without 0x.
    s.next = std::strtoul(marker + std::strlen(kMarker), nullptr, 16);
    size_t length = std::strlen(text), pos = 0;
    // pos moves only past complete lines, so it ends as the length of the text to keep. With
    // pageLines 0 the page test never matches, since lines is at least 1 there, and every complete
    // line is kept.
    while (pos < length) {
        const char* nl = static_cast<const char*>(std::memchr(text + pos, '\n', length - pos));
        if (!nl) break;   // an incomplete last line
        pos = static_cast<size_t>(nl - text) + 1;
        if (++s.lines == pageLines) break;
    }
    // For 100 characters from offset 0 with marker value 64 (hexadecimal, so 100) and the last
    // newline ending at 90, cut is 10 and next becomes 90. When the marker says 0 or less than
    // cut, next is counted from current instead: 256 + 90 = 346. Without any complete line that
    // sum is current itself, which the caller takes as the end.
    size_t cut = length - pos;
    s.kept = pos;
    if (cut > 0) {
        text[pos] = '\0';
        // The next slice starts where the kept text ends.
        s.next = s.next != 0 && cut <= s.next ? s.next - cut : current + pos;
    }
    return s;
}

bool vavizKivlogTrailer(char* answer, unsigned long* next, long* records)
{
    size_t length = std::strlen(answer);
    if (length < VAVIZ_KIVLOG_TRAILER) return false;
    // The trailer is found by its distance from the end of the answer, not by searching, so the
    // fields below depend on its exact length and columns.
    char* trailer = answer + length - VAVIZ_KIVLOG_TRAILER;
    // Bounded copies keep one field's conversion from running into the next: 10 characters from
    // column 11 for the next record, 28 from column 25 for the count, without the trailer's last
    // two characters.
    std::string start(trailer + 11, 10), count(trailer + 25, VAVIZ_KIVLOG_TRAILER - 25 - 2);
    *next = std::strtoul(start.c_str(), nullptr, 0);
    errno = 0;
    long n = std::strtol(count.c_str(), nullptr, 0);
    // Negative counts, underflow included, become 0, which ends the caller's loop; too large ones
    // become INT_MAX.
    if (errno == ERANGE || n < 0 || n > INT_MAX) n = n < 0 ? 0 : INT_MAX;
    *records = n;
    *trailer = '\0';
    return true;
}

bool vavizNextRecord(char* answer, unsigned long* next)
{
    char* marker = strsearch(answer, kMarker);
    if (!marker) return false;
    *marker = '\0';
    // The search starts one past the marker because its first character has just become the NUL,
    // where strchr would stop at once.
    const char* eq = std::strchr(marker + 1, '=');
    *next = eq ? std::strtoul(eq + 1, nullptr, 16) : 0;
    return true;
}

// ---- gettracelog ----------------------------------------------------------------

int vaviz_cmd_gettracelog(int argc, char** argv)
{
    bool countOnly = false, page = false;
    // The option parser keeps its position in a global, so each handler sets it back to the first
    // argument before parsing.
    korvexopt::optind = 1;
    for (int c; (c = t3getopt(argc, argv, "im")) != -1;) {
        if (c == 'i') countOnly = true;
        else if (c == 'm') page = true;
    }
    // With -i no log text is printed, so there would be nothing to page.
    if (countOnly && page) return InvalidArgument();
    unsigned long type = 0;
    if (GetKivPFType(&type) != 0) return 255;

    Answer answer;
    unsigned long offset = 0;
    long total = 0;
    // Offset 0 is asked without passing through the insert below, so it is entered here.
    std::set<unsigned long> asked{0};
    for (size_t slices = 0;; ++slices) {
        if (slices == kMaxSlices) return NotAdvancing();
        VavizLine command(type == 4 ? VavizLine("readsyslog ") : VavizLine("readsyslog -R "));
        command.Hex(offset).Text(" 4000");
        if (int rc = answer.Send(command); rc != 0) return vaviz_tp_err_msg(rc);
        if (answer.status != 0) return vaviz_cmd_exit_msg(answer.status, answer.data());
        VavizTraceSlice s = vavizTraceSlice(answer.data(), offset, page ? kPageLines : 0);
        if (!s.marker) break;
        // Only complete lines count; a line cut off at the end is counted with the slice that
        // reads it again.
        total += s.lines;
        if (!countOnly) vaviz_msg(VAVIZ_MSG_OUT, answer.data());
        // Must come before the repeat check: the current offset is already in asked, and getting
        // it back is the normal end here, not an error.
        if (s.next == 0 || s.next == offset) break;
        // An offset asked before would only read the same slices again.
        if (!asked.insert(s.next).second) return NotAdvancing();
        if (page && !vavizMorePrompt()) break;
        offset = s.next;
    }
    if (countOnly) vaviz_msgf(VAVIZ_MSG_OUT, "\r\nTotal Records: %ld\r\n", total);
    return 0;
}

// ---- getkivlog -------------------------------------------------------------------

int vaviz_cmd_getkivlog(int argc, char** argv)
{
    unsigned long type = 0;
    if (GetKivPFType(&type) != 0) return 255;
    // Options that go to the controller are added to base while parsing; those that only steer
    // this side, such as -m and -v, just set flags.
    VavizLine base(type == 4 ? VavizLine("gettamblog ") : VavizLine("gettamblog  -R "));
    bool noHeaders = false, verbose = false, extra = false, info = false, page = false;
    long count = 0, start = 0;
    korvexopt::optind = 1;
    for (int c; (c = t3getopt(argc, argv, "Ac:s:Z:vVim")) != -1;) {
        switch (c) {
            case 'A':
                noHeaders = true;
                base.Text(" -A ");
                break;
            case 'c':
                if (!Count(korvexopt::optarg, &count)) {
                    vaviz_msgf(VAVIZ_MSG_ERR, "%s ERROR: Invalid record count [-c], must be >= 1\n", g_hdr);
                    return 255;
                }
                // 0 is refused because further down a count of 0 stands for no -c given, that is,
                // no limit.
                if (count == 0) {
                    vaviz_msgf(VAVIZ_MSG_ERR, "%s ERROR: Invalid record count [-c], must be >= 1\n", g_hdr);
                    return 255;
                }
                break;
            case 's':
                if (!Count(korvexopt::optarg, &start)) return InvalidArgument();
                break;
            case 'Z':
                // One word for the Kiv's parser; the text ends with a blank, as
                // every option of the command does.
                if (int rc = base.Text(" -Z ").Word(korvexopt::optarg).Text(" ").Check(); rc != 0) return rc;
                break;
            case 'v': verbose = true; break;
            case 'V': extra = true; break;
            case 'i':
                info = true;
                base.Text(" -i ");
                break;
            case 'm': page = true; break;
            default: return 255;
        }
    }
    if (info) {
        // argc includes the command name, so -i is accepted only as the single argument.
        if (argc != 2) return InvalidArgument();
        return vavizSendReport(base);
    }
    if (int rc = base.Check(); rc != 0) return rc;
    if (extra)
        vaviz_msgf(VAVIZ_MSG_OUT, "nRecs=%d, startrec=%ld, noHeaders=%d, bufSz=%d \r\n", 0, start, noHeaders ? 1 : 0,
                   static_cast<int>(VAVIZ_ANSWER_SIZE));

    Answer answer;
    unsigned long next = static_cast<unsigned long>(start);
    long total = 0;
    // Starts empty, unlike in the trace log reader, because the loop enters each record number,
    // the first included, just before asking for it.
    std::set<unsigned long> asked;
    for (;;) {
        if (!asked.insert(next).second || asked.size() > kMaxSlices) return NotAdvancing();
        // With -m and -c 30 the first request is for 24 records; once they arrive count is 6, so
        // the second asks for 6 and brings count to 0.
        long size = page ? ((count >= 1 && count <= kPageLines) ? count : kPageLines) : count;
        // A fresh copy for every request, so that the -s and -c of earlier pages do not pile up.
        VavizLine command = base;
        command.Text("-s ").Hex(next).Text(" -c ").Number(size).Text(" -v");
        if (int rc = command.Check(); rc != 0) return rc;
        if (int rc = answer.Send(command); rc != 0) return vaviz_tp_err_msg(rc);
        if (answer.status != 0) return vaviz_cmd_exit_msg(answer.status, answer.data());
        long records = 0;
        // next is overwritten with the record to ask for next, and the check at the top of the
        // loop then tells whether it is new. The call also removes the trailer from the text, so
        // it has to precede the output.
        if (!vavizKivlogTrailer(answer.data(), &next, &records)) return NotAdvancing();
        vaviz_msg(VAVIZ_MSG_OUT, answer.data());
        // Tested after the output, so that whatever text came with an empty answer is still shown.
        if (records == 0) break;
        total += records;
        if (count > 0 && count >= records) {
            count -= records;
            if (count == 0) break;
        }
        if (next == 0) break;
        if (page && !vavizMorePrompt()) break;
    }
    // next still holds the value from the last answer. It is printed with 0x, a form that -s
    // accepts, so a later call can carry on from there.
    if (verbose || extra) {
        vaviz_msgf(VAVIZ_MSG_OUT, "NEXTRECORD=0x%08lx\r\n", next);
        vaviz_msgf(VAVIZ_MSG_OUT, "%ld records returned.\r\n", total);
    }
    return 0;
}

// ---- getsel ------------------------------------------------------------------------

int vaviz_cmd_getsel(int argc, char** argv)
{
    VavizLine base("getsel ");
    bool noHeaders = false, verbose = false, extra = false, info = false, page = false, extended = false;
    long count = 0, skip = 0;
    korvexopt::optind = 1;
    for (int c; (c = t3getopt(argc, argv, "Ac:d:s:vVimER")) != -1;) {
        switch (c) {
            case 'A':
                noHeaders = true;
                base.Text(" -A ");
                break;
            case 'E':
                extended = true;
                base.Text(" -E ");
                break;
            case 'R': base.Text(" -R "); break;
            case 'c':
                if (!Count(korvexopt::optarg, &count) || count == 0) {
                    vaviz_msgf(VAVIZ_MSG_ERR, "%s ERROR: Invalid record count [-c], must be >= 1\n", g_hdr);
                    return 255;
                }
                break;
            case 's':
                if (!Count(korvexopt::optarg, &skip)) {
                    vaviz_msgf(VAVIZ_MSG_ERR, "%s ERROR: number of records specified to skip invalid\n", g_hdr);
                    return 255;
                }
                break;
            // The option still takes its argument, so the value after -d is swallowed rather than
            // read as something else.
            case 'd': vaviz_msg(VAVIZ_MSG_OUT, "NOTE: -d option is no longer valid\n"); break;
            case 'v': verbose = true; break;
            case 'V': extra = true; break;
            case 'i':
                info = true;
                base.Text(" -i ");
                break;
            case 'm': page = true; break;
            default: return 255;
        }
    }
    // The options above add at most 5 * 4 characters to "getsel ".
    if (info) {
        if (argc != 2) return InvalidArgument();
        return vavizSendReport(base);
    }
    if (extra)
        vaviz_msgf(VAVIZ_MSG_OUT, "nRecs=%ld, nSkip=%ld, noHeaders=%d, bufSz=%d \r\n", count, skip,
                   noHeaders ? 1 : 0, static_cast<int>(VAVIZ_ANSWER_SIZE - 1));

    Answer answer;
    // The total has to be known first: it bounds both the skip and the number of records asked
    // for. The user's options in base are left out of this request.
    if (int rc = answer.Send(VavizLine("getsel -i")); rc != 0) return vaviz_tp_err_msg(rc);
    if (answer.status != 0) return vaviz_cmd_exit_msg(answer.status, answer.data());
    long entries = 0;
    if (vaviz_util_find_num(answer.data(), &entries) != 0) {
        vaviz_msgf(VAVIZ_MSG_ERR, "%s ERROR: can't get number of log entry.\n", g_hdr);
        return 255;
    }
    // Comes before the skip check, which would otherwise report an empty log as an invalid skip,
    // since 0 >= 0.
    if (entries == 0) {
        vaviz_msg(VAVIZ_MSG_OUT, "No SEL records to display\n");
        return 0;
    }
    if (skip >= entries) {
        vaviz_msgf(VAVIZ_MSG_ERR, "%s ERROR: number of records specified to skip invalid\n", g_hdr);
        return 255;
    }
    // At least 1 after the check above. With 100 entries and -s 90, remaining is 10; -c 5 lowers
    // it to 5, while -c 50 leaves it at 10.
    long remaining = entries - skip;
    if (count > 0 && count < remaining) remaining = count;
    long total = 0;
    const long pageSize = extended ? kSelPageExtended : kPageLines;
    while (remaining > 0) {
        // Without -m everything left is asked for at once; if fewer records come back, the loop
        // asks for the rest from the advanced skip.
        long size = page && remaining > pageSize ? pageSize : remaining;
        VavizLine command = base;
        command.Text("-s ").Number(skip).Text(" -c ").Number(size).Text(" -v");
        if (int rc = answer.Send(command); rc != 0) return vaviz_tp_err_msg(rc);
        if (answer.status != 0) return vaviz_cmd_exit_msg(answer.status, answer.data());
        long returned = 0;
        // The last number in the answer is taken as the count of records returned. The call cuts
        // it from the text, so it must run before the text is printed.
        if (vaviz_util_find_num(answer.data(), &returned) != 0) {
            vaviz_msgf(VAVIZ_MSG_ERR, "%s ERROR: can't get number of log entry.\n", g_hdr);
            return 255;
        }
        vaviz_msg(VAVIZ_MSG_OUT, answer.data());
        // A page without records while some remain would be asked again forever.
        if (returned == 0) return NotAdvancing();
        total += returned;
        // An answer with more records than asked for ends the read instead of making remaining
        // negative.
        remaining = returned >= remaining ? 0 : remaining - returned;
        if (remaining == 0) break;
        if (page && !vavizMorePrompt()) break;
        // The comparison is arranged so that the sum cannot overflow where long is 32 bits wide.
        skip = returned > INT_MAX - skip ? INT_MAX : skip + returned;
    }
    if (verbose || extra) vaviz_msgf(VAVIZ_MSG_OUT, "%ld records returned.\r\n", total);
    return 0;
}

// ---- clrkivlog and coredump ------------------------------------------------------------

int vaviz_cmd_clrkivlog(int argc, char** argv)
{
    unsigned long type = 0;
    if (GetKivPFType(&type) != 0) return 255;
    VavizLine command(type == 4 ? VavizLine("cleartamblog ") : VavizLine("cleartamblog  -R "));
    // The user's arguments are passed on as words of the command; vavizSendReport refuses the line
    // if building it failed.
    return vavizSendReport(command.Words(argc - 1, argv + 1));
}

int vaviz_cmd_coredump(int, char**)
{
    Answer answer;
    unsigned long at = 0;
    std::set<unsigned long> asked{0};
    for (;;) {
        VavizLine command("coredump  ");
        command.Hex(at).Text(" ");
        if (int rc = answer.Send(command); rc != 0) return vaviz_tp_err_msg(rc);
        if (answer.status != 0) return vaviz_cmd_exit_msg(answer.status, answer.data());
        unsigned long next = 0;
        // An answer without the marker is the last part and is printed whole; a marker holding 0
        // also ends the dump, after its text is printed.
        if (!vavizNextRecord(answer.data(), &next)) {
            vaviz_msg(VAVIZ_MSG_OUT, answer.data());
            return 0;
        }
        vaviz_msg(VAVIZ_MSG_OUT, answer.data());
        if (next == 0) return 0;
        // Unlike in the trace log, an answer that names the current offset again is reported as an
        // error, because that offset is already in asked.
        if (!asked.insert(next).second || asked.size() > kMaxSlices) return NotAdvancing();
        at = next;
    }
}
