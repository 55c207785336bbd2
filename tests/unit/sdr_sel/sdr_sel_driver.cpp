// sdr_sel_driver [-d] STEP...: starts the controller interface table against
// whatever libhostbridge.so.8 the loader finds, runs each SEL or SDR step
// through the table's slots, prints one line per step, and tears the table
// down. A step is a name with its arguments after colons:
//   selcount  sdrcount  selfirst  sdrfirst  seltime  clear  flags
//   sel:INDEX  sdr:INDEX                 one record, its next index
//   list                                 every SEL entry as the listing shows it
//   convert:HEX[:MESSAGE_SIZE[:TIME_SIZE]]  one record through slot 13
//   walk                                 the decoder's SDR walk (record ids)
//   nulls                                every operation with a null argument
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kivipmi.h"
#include "sdr_fixture.h"
#include "sdr_sel.h"
#include "tracelog.h"

namespace {

// Runs the steps named on the command line against one interface table and prints their results as
// text. main sets the table up, hands each argument to Step, which splits it at the colons and
// calls the matching slot, and then tears the table down. Attached caches and the walk position
// stay between steps, so their order can change what is printed. Many outputs are preset to EE
// bytes, which makes a value that was never written stand out.
KivIpmi g_table;

#define OP(name) KIVIPMI_OP(&g_table, name)

// Returns at least one part, even for an empty step, so Step may read the first one unchecked.
// Empty parts are kept: sel: gives sel and an empty string.
std::vector<std::string> Split(const std::string& step) {
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t at; (at = step.find(':', from)) != std::string::npos; from = at + 1) {
        parts.push_back(step.substr(from, at - from));
    }
    parts.push_back(step.substr(from));
    return parts;
}

// Base 0 takes decimal, 0x for hex and a leading 0 for octal. The fallback applies only when the
// argument is absent; one that is present but empty reads as 0.
unsigned long Num(const std::vector<std::string>& a, size_t i, unsigned long fallback = 0) {
    return i < a.size() ? std::strtoul(a[i].c_str(), nullptr, 0) : fallback;
}

// Takes two digits at a time and ignores an odd last one, so A01 gives the single byte A0. A pair
// that is not hex becomes 0.
std::vector<uint8_t> Bytes(const std::string& hex) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(static_cast<uint8_t>(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16)));
    }
    return out;
}

void Convert(const uint8_t* record, uint16_t messageSize, uint16_t timeSize, const char* label) {
    std::vector<char> message(messageSize + 1u, 'M');
    std::vector<char> time(timeSize + 1u, 'T');
    uint8_t severity = 0xEE;
    uint32_t rc = OP(convertSelToString)(&g_table, record, message.data(), messageSize, time.data(), timeSize,
                                         &severity);
    // Only the code is printed on failure, so text the call may not have written is never read.
    if (rc != 0) {
        std::printf("%s rc=%u\n", label, rc);
        return;
    }
    std::printf("%s rc=0 time=%s severity=%u message=%s\n", label, time.data(), severity, message.data());
}

void List() {
    uint16_t count = 0;
    uint16_t index = 0;
    uint32_t rc = OP(getNumbOfSelEntries)(&g_table, &count);
    // Skipped when the count failed, so rc keeps the first error and the loop below does not
    // start.
    if (rc == 0) rc = OP(getFirstSelRecordID)(&g_table, &index);
    std::printf("list rc=%u count=%u\n", rc, count);
    // Follows the next-record words as the listing does, bounded by the count.
    for (unsigned n = 0; rc == 0 && n < count && index != 0xFFFF; ++n) {
        uint8_t record[16];
        uint16_t next = 0;
        rc = OP(getSel)(&g_table, index, record, &next);
        if (rc != 0) {
            std::printf("entry %u rc=%u\n", index, rc);
            break;
        }
        Convert(record, 256, 64, ("entry " + std::to_string(index)).c_str());
        // 0xFFFF as the next index ends the list. The count also limits the loop, so records that
        // point back at each other cannot keep it running.
        index = next;
    }
}

void Walk() {
    std::string ids;
    unsigned n = 0;
    // Stops after 1,000 records in case the chain never returns null. Each id is shown as the
    // record's first two bytes, in stored order.
    for (const uint8_t* r = getFirstSDR(nullptr); r != nullptr && n < 1000; r = getNextSDR(r, nullptr), ++n) {
        ids.append(1, ' ').append(selfixture::HexText(r, 2));
    }
    std::printf("walk records=%u ids=%s position=%u\n", n, ids.c_str(), g_sdrIndexSel);
}

void Nulls() {
    uint8_t record[64] = {};
    uint16_t word = 0;
    char text[64];
    uint8_t severity = 0;
    // Each call has one null argument, and the numbers are return codes. C++ does not fix the
    // order in which these arguments are evaluated, so none of the calls may rely on another
    // having run.
    std::printf("nulls sdrcount=%u sdrfirst=%u sdr=%u,%u seltime=%u selcount=%u selfirst=%u sel=%u,%u "
                "convert=%u,%u,%u,%u clear=%u\n",
                OP(getNumbOfSdrEntries)(&g_table, nullptr), OP(getFirstSdrRecordNum)(&g_table, nullptr),
                OP(getSdr)(&g_table, 0, nullptr, &word), OP(getSdr)(&g_table, 0, record, nullptr),
                OP(getSelTime)(&g_table, nullptr), OP(getNumbOfSelEntries)(&g_table, nullptr),
                OP(getFirstSelRecordID)(&g_table, nullptr), OP(getSel)(&g_table, 0, nullptr, &word),
                OP(getSel)(&g_table, 0, record, nullptr),
                OP(convertSelToString)(&g_table, nullptr, text, sizeof text, text, sizeof text, &severity),
                OP(convertSelToString)(&g_table, record, nullptr, sizeof text, text, sizeof text, &severity),
                OP(convertSelToString)(&g_table, record, text, sizeof text, nullptr, sizeof text, &severity),
                OP(convertSelToString)(&g_table, record, text, sizeof text, text, sizeof text, nullptr),
                OP(clearSel)(nullptr));
    std::printf("nulls caches=%u,%u,%u,%u\n", attachSelCache(nullptr), detachSelCache(nullptr),
                attachSdrCache(nullptr), detachSdrCache(nullptr));
}

void Step(const std::string& step) {
    const std::vector<std::string> a = Split(step);
    const std::string& name = a[0];
    if (name == "selcount" || name == "sdrcount") {
        // Printed even when the call fails, so 61166 in the output means the count was left
        // untouched.
        uint16_t count = 0xEEEE;
        uint32_t rc = name == "selcount" ? OP(getNumbOfSelEntries)(&g_table, &count)
                                         : OP(getNumbOfSdrEntries)(&g_table, &count);
        std::printf("%s rc=%u count=%u\n", name.c_str(), rc, count);
    } else if (name == "selfirst" || name == "sdrfirst") {
        uint16_t first = 0xEEEE;
        uint32_t rc = name == "selfirst" ? OP(getFirstSelRecordID)(&g_table, &first)
                                         : OP(getFirstSdrRecordNum)(&g_table, &first);
        std::printf("%s rc=%u first=%u\n", name.c_str(), rc, first);
    } else if (name == "sel" || name == "sdr") {
        // Large enough for the 64 bytes printed for an SDR; a SEL entry shows only its first 16.
        uint8_t record[64];
        std::memset(record, 0xEE, sizeof record);
        uint16_t next = 0xEEEE;
        // Keeps the low 16 bits, so sdr:65536 asks for index 0.
        const auto index = static_cast<uint16_t>(Num(a, 1));
        uint32_t rc = name == "sel" ? OP(getSel)(&g_table, index, record, &next)
                                    : OP(getSdr)(&g_table, index, record, &next);
        if (rc != 0) {
            std::printf("%s rc=%u\n", name.c_str(), rc);
        } else {
            const std::string hex = selfixture::HexText(record, name == "sel" ? 16 : 64);
            std::printf("%s rc=0 next=%u record=%s\n", name.c_str(), next, hex.c_str());
        }
    } else if (name == "seltime") {
        uint32_t seconds = 0xEEEEEEEE;
        uint32_t rc = OP(getSelTime)(&g_table, &seconds);
        std::printf("seltime rc=%u time=%u\n", rc, seconds);
    } else if (name == "clear") {
        std::printf("clear rc=%u\n", OP(clearSel)(&g_table));
    } else if (name == "flags") {
        // Reads the private data directly and calls no slot, so it reports the caches as the
        // earlier steps left them.
        const KivIpmiPrivateData* priv = KivIpmiPriv(&g_table);
        std::printf("flags sel=%u sdr=%u\n", priv->selCacheAttached, priv->sdrCacheAttached);
    } else if (name == "convert") {
        const std::vector<uint8_t> record = Bytes(a.size() > 1 ? a[1] : "");
        // The slot receives a bare pointer without a length, so a short record has to be stopped
        // here.
        if (record.size() != 16) {
            std::printf("convert: 16 bytes of hex\n");
            return;
        }
        Convert(record.data(), static_cast<uint16_t>(Num(a, 2, 256)), static_cast<uint16_t>(Num(a, 3, 64)),
                "convert");
    } else if (name == "list") {
        List();
    } else if (name == "walk") {
        Walk();
    } else if (name == "nulls") {
        Nulls();
    } else {
        // An unknown name is only reported; the remaining steps still run and the exit code does
        // not change.
        std::printf("unknown step %s\n", step.c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    // Recognised only as the first argument; anywhere else -d is taken as a step. Timestamps are
    // turned off so that the trace is the same from run to run.
    if (argc > 1 && std::strcmp(argv[1], "-d") == 0) {
        TraceLogSetLevel(TRACE_LEVEL_ALL);
        TraceLogEnableTimestamps(0);
        first = 2;
    }
    // Lives in main, so it outlasts both the steps and the teardown of the table it is given to.
    uint8_t block[kKivIpmiCallerBlockSize] = {};
    uint32_t rc = KivIpmiInit(&g_table, block);
    std::printf("init rc=%u\n", rc);
    // Ends with 0 even though the start failed: the result is in the printed line, and there is no
    // table to tear down.
    if (rc != 0) return 0;
    for (int i = first; i < argc; ++i) {
        Step(argv[i]);
        // Flushed after each step, so the lines of finished steps survive if a later one crashes.
        std::fflush(stdout);
    }
    std::printf("uninit rc=%u\n", KivIpmiUninit(&g_table));
    return 0;
}
