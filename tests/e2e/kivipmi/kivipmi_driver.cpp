// kivipmi_driver [-d] STEP...: starts the controller interface table against
// whatever libhostbridge.so.8 the loader finds, runs each step through the
// table's slots, prints one line per step, and tears the table down.
//
// Steps:
//   slots                      the slot layout: empty slots, 289, 150
//   chan                       LAN and serial channel numbers
//   status N | cc N            the status / completion-code text
//   OP [ARG...]                a table operation by name (see Ops below);
//                              byte arguments and outputs in hex
//   getgroup NAME [INDEX]      a group record (web, telnet, ssh, shell, syslog,
//   setgroup NAME [INDEX] MASK HEX    email, misc), as hex
//   mwcheck | mwdebug          middleware probe; hex dumps on
//   mwcmd LINE [SIZE]          a command line ("\n" for LF); the reply escaped
//   mwcmdlen N                 a command line of N characters
//   mwput TYPE HEX|-N          upload (-N: N bytes 00 01 02 ...)
//   mwget TYPE [SIZE]          download, as hex
// Output: "init rc=N", then "OP rc=N [out]" per step, "uninit rc=N nonnull=N".
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kivext.h"
#include "kivipmi.h"
#include "tracelog.h"

namespace {

using Args = std::vector<std::string>;

// Takes two digits per byte and drops an odd last digit, so "0a1" gives the single byte 0a. A pair
// that does not start with a number makes stoul throw, which ends the program.
std::vector<uint8_t> Hex(const std::string& s) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < s.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoul(s.substr(i, 2), nullptr, 16)));
    return out;
}

std::string ToHex(const uint8_t* p, size_t n) {
    std::string s;
    char b[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02x", p[i]);
        s += b;
    }
    return s;
}

// A missing argument counts as 0. Base 0 lets the text choose the radix: "16", "0x10" and "020"
// are all sixteen.
unsigned long Num(const Args& a, size_t i) { return i < a.size() ? std::strtoul(a[i].c_str(), nullptr, 0) : 0; }

// Global so that the step lambdas, including the captureless ones in Plain, can reach it. main
// fills it before the first step runs.
KivIpmi g_table;

void Print(const std::string& op, uint32_t rc, const std::string& out = {}) {
    // The separating space is printed just when there is output, so a test that matches "rc=11"
    // followed by a line feed also proves that no value was shown.
    std::printf("%s rc=%u%s%s\n", op.c_str(), rc, out.empty() ? "" : " ", out.c_str());
    // Flushed at once so that the lines of finished steps are kept if a later call crashes.
    std::fflush(stdout);
}

using Op = std::function<void(const std::string& name, const Args&)>;

#define OP(name) KIVIPMI_OP(&g_table, name)

// Operations with a byte-array output of fixed size.
Op GetBytes(uint32_t (*fn)(KivIpmi*, uint8_t*), size_t n) {
    return [fn, n](const std::string& name, const Args&) {
        // The fill makes bytes the operation left alone visible: if it succeeds but writes four of
        // six bytes, the line ends in eeee.
        std::vector<uint8_t> out(n, 0xEE);
        uint32_t rc = fn(&g_table, out.data());
        Print(name, rc, rc == 0 ? ToHex(out.data(), n) : "");
    };
}
Op SetBytes(uint32_t (*fn)(KivIpmi*, const uint8_t*)) {
    return [fn](const std::string& name, const Args& a) {
        // Just a pointer is passed on, so the step must supply as many bytes as the operation
        // reads, such as "0a000105" for an address. The length is not checked here.
        auto in = Hex(a.empty() ? "" : a[0]);
        Print(name, fn(&g_table, in.data()));
    };
}
Op GetU32(uint32_t (*fn)(KivIpmi*, uint32_t*)) {
    return [fn](const std::string& name, const Args&) {
        // If the operation reports success without storing a value, the line shows 4008636142,
        // which is this pattern in decimal.
        uint32_t v = 0xEEEEEEEE;
        uint32_t rc = fn(&g_table, &v);
        Print(name, rc, rc == 0 ? std::to_string(v) : "");
    };
}
Op U8Out(uint32_t (*fn)(KivIpmi*, uint32_t, uint8_t*)) {
    return [fn](const std::string& name, const Args&) {
        uint8_t v = 0xEE;
        // The middle argument is fixed at 1 for all steps built with this helper;
        // setKivSensorRedundancyPolicy below passes the same value.
        uint32_t rc = fn(&g_table, 1, &v);
        Print(name, rc, rc == 0 ? ToHex(&v, 1) : "");
    };
}
Op SetU32(uint32_t (*fn)(KivIpmi*, uint32_t)) {
    // The number goes through without a range check, so a test can see how the table treats values
    // such as 2 or 5 for an on/off setting.
    return [fn](const std::string& name, const Args& a) { Print(name, fn(&g_table, static_cast<uint32_t>(Num(a, 0)))); };
}

// Keeps a reply of several lines on the single output line that each step is allowed. Backslashes
// already in the text are not doubled.
std::string Escaped(const char* s) {
    std::string out;
    for (; *s; ++s) {
        if (*s == '\r') out += "\\r";
        else if (*s == '\n') out += "\\n";
        else out.push_back(*s);
    }
    return out;
}

std::string Unescaped(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // Just the pair backslash and n is replaced. Other pairs stay as they are, and the length
        // check lets a backslash at the very end through unchanged.
        if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 'n') {
            out.push_back('\n');
            ++i;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

// The group records by a short name: get and set through the table's slots.
struct Group {
    // GroupStep sizes its buffers from this, so it has to be the size of the record type that get
    // and set cast their pointer to.
    size_t size;
    // Decides whether GroupStep takes an INDEX word before the mask; a wrong value would shift the
    // arguments after it.
    bool indexed;
    // The void pointers let records of different types share one map. The cast back to the real
    // type happens inside the stored lambda.
    std::function<uint32_t(uint8_t, void*)> get;
    std::function<uint32_t(uint8_t, uint16_t, const void*)> set;
};

// Get and Set are references to pointer variables, not fixed functions, so the lambdas read the
// variables when they are called. Such template arguments need static storage, which is why Groups
// keeps its slot pointers in static locals.
template <class R, uint32_t (*&Get)(KivIpmi*, R*), uint32_t (*&Set)(KivIpmi*, uint16_t, const R*)>
Group Plain() {
    // Records without an index ignore the first argument. GroupStep passes 0 for them.
    return {sizeof(R), false, [](uint8_t, void* out) { return Get(&g_table, static_cast<R*>(out)); },
            [](uint8_t, uint16_t m, const void* in) { return Set(&g_table, m, static_cast<const R*>(in)); }};
}

std::map<std::string, Group> Groups() {
    // Static locals are set once, on the first call of Groups, and keep those slot values for
    // later calls. That first call comes from a step, so after KivIpmiInit has filled the table;
    // calling Groups earlier would keep whatever the slots held then. The email entry below has no
    // such variables and reads its slots on each call.
    static auto getWeb = OP(getKivWebServerCfg);
    static auto setWeb = OP(setKivWebServerCfg);
    static auto getTelnet = OP(getKivTelnetCfg);
    static auto setTelnet = OP(setKivTelnetCfg);
    static auto getSsh = OP(getKivSshCfg);
    static auto setSsh = OP(setKivSshCfg);
    static auto getShell = OP(getKivSerialShell);
    static auto setShell = OP(setKivSerialShell);
    static auto getSyslog = OP(getKivRemoteSysLogGroup);
    static auto setSyslog = OP(setKivRemoteSysLogGroup);
    static auto getMisc = OP(getKivMisc);
    static auto setMisc = OP(setKivMisc);
    return {
        {"web", Plain<KivWebServerCfg, getWeb, setWeb>()},
        {"telnet", Plain<KivTelnetCfg, getTelnet, setTelnet>()},
        {"ssh", Plain<KivSshCfg, getSsh, setSsh>()},
        {"shell", Plain<KivSerialShell, getShell, setShell>()},
        {"syslog", Plain<KivRemoteSysLogGroup, getSyslog, setSyslog>()},
        {"misc", Plain<KivMisc, getMisc, setMisc>()},
        {"email",
         {sizeof(KivEmailAlertCfg), true,
          [](uint8_t i, void* out) { return OP(getKivEmailAlertCfg)(&g_table, i, static_cast<KivEmailAlertCfg*>(out)); },
          [](uint8_t i, uint16_t m, const void* in) {
              return OP(setKivEmailAlertCfg)(&g_table, i, m, static_cast<const KivEmailAlertCfg*>(in));
          }}},
    };
}

void GroupStep(const std::string& step, const Args& a) {
    auto groups = Groups();
    // A step without a name looks up the empty string, which is not in the map, so it ends as an
    // unknown group and a[0] is not touched further down.
    auto it = groups.find(a.empty() ? "" : a[0]);
    if (it == groups.end()) {
        std::printf("%s: unknown group\n", step.c_str());
        return;
    }
    const Group& g = it->second;
    // Position of the next unread word. In "setgroup email 2 0x3 HEX" the index is word 1, the
    // mask word 2 and the record word 3; in "setgroup web 0x3 HEX" the mask moves up to word 1 and
    // the record to word 2.
    size_t next = 1;
    uint8_t index = 0;
    if (g.indexed) index = static_cast<uint8_t>(Num(a, next++));
    std::vector<uint8_t> rec(g.size, 0xEE);
    if (step == "getgroup") {
        uint32_t rc = g.get(index, rec.data());
        Print(step + " " + a[0], rc, rc == 0 ? ToHex(rec.data(), rec.size()) : "");
        return;
    }
    // Cut to the 16 bits the set functions take, so 0x10001 arrives as 1.
    uint16_t mask = static_cast<uint16_t>(Num(a, next++));
    std::vector<uint8_t> in = Hex(next < a.size() ? a[next] : "");
    // Short hex is filled up with zeros and long hex is cut. Without this, the set function could
    // read past the end of the vector, since it is given no length.
    in.resize(g.size, 0);
    Print(step + " " + a[0], g.set(index, mask, in.data()));
}

// Each entry is looked up in the table at call time, so an empty slot shows.
std::map<std::string, std::function<Op()>> Ops() {
    // Two levels of function delay the slot lookup. Writing GetBytes(OP(getNicIpAddr), 4) straight
    // into the map would read the slot while the map is being built; wrapped in a lambda, it is
    // read when main calls the outer function for that step. Entries with their own inner lambda
    // read the slot later still, as they run. The boot flag and MAC address list entries call the
    // exported functions directly and do not go through a slot.
    return {
        {"getgroup", [] { return Op([](const std::string& n, const Args& a) { GroupStep(n, a); }); }},
        {"setgroup", [] { return Op([](const std::string& n, const Args& a) { GroupStep(n, a); }); }},
        {"mwcheck", [] {
             return Op([](const std::string& name, const Args&) {
                 // Printed even when the call fails; absent=238 then means that the output was not
                 // touched.
                 uint32_t absent = 0xEE;
                 uint32_t rc = OP(KcsPtKivCheckMw)(&g_table, &absent);
                 Print(name, rc, "absent=" + std::to_string(absent));
             });
         }},
        {"mwdebug", [] { return Op([](const std::string& name, const Args&) { Print(name, OP(KcsPtSetDebug)()); }); }},
        {"mwcmd", [] {
             return Op([](const std::string& name, const Args& a) {
                 // The size is adjustable so that a test can offer a reply buffer that is too
                 // small.
                 uint32_t size = a.size() > 1 ? static_cast<uint32_t>(Num(a, 1)) : 65536;
                 // One zero byte more than the size announced to the slot, so the reply still has
                 // an end for Escaped if all size bytes are filled.
                 std::vector<char> reply(size + 1, 0);
                 std::string line = Unescaped(a.empty() ? "" : a[0]);
                 uint32_t rc = OP(KcsPtKivProcessCmd)(&g_table, line.c_str(), reply.data(), size);
                 std::string shown;
                 // The brackets make an empty reply visible as [] and show spaces at either end. A
                 // failed command prints its rc alone.
                 if (rc == 0) shown.append(1, '[').append(Escaped(reply.data())).append(1, ']');
                 Print(name, rc, shown);
             });
         }},
        {"mwcmdlen", [] {
             return Op([](const std::string& name, const Args& a) {
                 // Builds the line here so that a length limit can be tested without a huge
                 // argument on the command line.
                 std::string line(Num(a, 0), 'x');
                 std::vector<char> reply(65536, 0);
                 Print(name, OP(KcsPtKivProcessCmd)(&g_table, line.c_str(), reply.data(), 65536));
             });
         }},
        {"mwput", [] {
             return Op([](const std::string& name, const Args& a) {
                 std::vector<uint8_t> data;
                 std::string spec = a.size() > 1 ? a[1] : "";
                 if (!spec.empty() && spec[0] == '-') {
                     // "-300" gives 300 bytes; the cast wraps after ff, so byte 255 is ff and byte
                     // 256 is 00 again. The plain Hex form cannot start with a minus, so the two
                     // are not confused.
                     for (unsigned long i = 0; i < std::stoul(spec.substr(1)); ++i) data.push_back(static_cast<uint8_t>(i));
                 } else {
                     data = Hex(spec);
                 }
                 Print(name, OP(KcsPtKivTransferFile)(&g_table, data.data(), static_cast<uint8_t>(Num(a, 0)),
                                                       static_cast<uint32_t>(data.size())));
             });
         }},
        {"mwget", [] {
             return Op([](const std::string& name, const Args& a) {
                 uint32_t size = a.size() > 1 ? static_cast<uint32_t>(Num(a, 1)) : 65536;
                 // The extra byte lies beyond the size announced to the slot.
                 std::vector<uint8_t> buf(size + 1, 0xEE);
                 uint32_t rc = OP(KcsPtKivReceiveFile)(&g_table, buf.data(), static_cast<uint8_t>(Num(a, 0)), size);
                 // The slot reports no length, so the data is taken to end at the first zero byte
                 // or at size. A received 41 42 00 43 is shown as 4142.
                 size_t n = 0;
                 while (rc == 0 && n < size && buf[n] != 0) ++n;
                 Print(name, rc, rc == 0 ? ToHex(buf.data(), n) : "");
             });
         }},
        {"getBootFlags", [] { return GetBytes(getBootFlags, 5); }},
        {"setBootFlags", [] { return SetBytes(setBootFlags); }},
        {"setBootFlagsClearOverride", [] {
             return Op([](const std::string& name, const Args& a) {
                 // A direct call of the exported function; no slot is involved.
                 Print(name, setBootFlagsClearOverride(&g_table, static_cast<uint8_t>(Num(a, 0))));
             });
         }},
        {"getChassisAssignedMACAddress", [] { return GetBytes(getChassisAssignedMACAddress, 6); }},
        {"getMacAddress", [] {
             return Op([](const std::string& name, const Args& a) {
                 // A size given by the step is used for both the buffer and the call, so a list
                 // that does not fit can be tried.
                 uint32_t size = a.empty() ? 256 : static_cast<uint32_t>(Num(a, 0));
                 std::vector<uint8_t> list(size, 0xEE);
                 uint8_t count = 0xEE;
                 uint32_t rc = getMacAddress(&g_table, &count, list.data(), size);
                 // Shows the bytes in front of the first one that equals the fill. The count and
                 // these bytes are printed on failure too, which reveals what a refused call had
                 // already written.
                 size_t shown = 0;
                 while (shown < size && list[shown] != 0xEE) ++shown;
                 Print(name, rc, "count=" + std::to_string(count) + " " + ToHex(list.data(), shown));
             });
         }},
        {"getKivSensorRedundancyStatus", [] { return U8Out(OP(getKivSensorRedundancyStatus)); }},
        {"getKivSensorRedundancyCap", [] { return U8Out(OP(getKivSensorRedundancyCap)); }},
        {"getKivSensorRedundancyPolicy", [] { return U8Out(OP(getKivSensorRedundancyPolicy)); }},
        {"setKivSensorRedundancyPolicy", [] {
             return Op([](const std::string& name, const Args& a) {
                 Print(name, OP(setKivSensorRedundancyPolicy)(&g_table, 1, static_cast<uint8_t>(Num(a, 0))));
             });
         }},
        {"getLOMStatus", [] {
             return Op([](const std::string& name, const Args& a) {
                 // The argument is the starting content of the variable the slot gets by pointer.
                 // It is printed back whatever the rc, so a test can compare the value before and
                 // after.
                 uint8_t v = static_cast<uint8_t>(Num(a, 0));
                 uint32_t rc = OP(getLOMStatus)(&g_table, &v);
                 Print(name, rc, ToHex(&v, 1));
             });
         }},
        {"getNicSelection", [] { return GetBytes(OP(getNicSelection), 1); }},
        {"getNicIpAddr", [] { return GetBytes(OP(getNicIpAddr), 4); }},
        {"setNicIpAddr", [] { return SetBytes(OP(setNicIpAddr)); }},
        {"getNicSubnetMask", [] { return GetBytes(OP(getNicSubnetMask), 4); }},
        {"setNicSubnetMask", [] { return SetBytes(OP(setNicSubnetMask)); }},
        {"getNicGateway", [] { return GetBytes(OP(getNicGateway), 4); }},
        {"setNicGateway", [] { return SetBytes(OP(setNicGateway)); }},
        {"getNicMacAddr", [] { return GetBytes(OP(getNicMacAddr), 6); }},
        {"getNicUseDhcpState", [] { return GetU32(OP(getNicUseDhcpState)); }},
        {"setNicUseDhcpState", [] { return SetU32(OP(setNicUseDhcpState)); }},
        {"getNicVlanState", [] { return GetU32(OP(getNicVlanState)); }},
        {"setNicVlanState", [] { return SetU32(OP(setNicVlanState)); }},
        {"getNicVlanID", [] {
             return Op([](const std::string& name, const Args&) {
                 // A success that stores nothing would show up as 61166.
                 uint16_t v = 0xEEEE;
                 uint32_t rc = OP(getNicVlanID)(&g_table, &v);
                 Print(name, rc, rc == 0 ? std::to_string(v) : "");
             });
         }},
        {"setNicVlanID", [] {
             return Op([](const std::string& name, const Args& a) {
                 // Cut to 16 bits before the call: 65537 arrives as 1.
                 Print(name, OP(setNicVlanID)(&g_table, static_cast<uint16_t>(Num(a, 0))));
             });
         }},
        {"getNicVlanPriority", [] { return GetBytes(OP(getNicVlanPriority), 1); }},
        {"setNicVlanPriority", [] {
             return Op([](const std::string& name, const Args& a) {
                 Print(name, OP(setNicVlanPriority)(&g_table, static_cast<uint8_t>(Num(a, 0))));
             });
         }},
        {"getLanPetCommunityName", [] {
             return Op([](const std::string& name, const Args&) {
                 char out[19];
                 // All 19 bytes are dumped, not just the text, so padding and terminator can be
                 // checked. A byte that was not written shows as 45, the code of the letter E.
                 std::memset(out, 'E', sizeof out);
                 uint32_t rc = OP(getLanPetCommunityName)(&g_table, out);
                 Print(name, rc, rc == 0 ? ToHex(reinterpret_cast<uint8_t*>(out), sizeof out) : "");
             });
         }},
        {"setLanPetCommunityName", [] {
             return Op([](const std::string& name, const Args& a) {
                 // Without an argument the slot gets a null pointer, which an empty argument would
                 // not produce.
                 Print(name, OP(setLanPetCommunityName)(&g_table, a.empty() ? nullptr : a[0].c_str()));
             });
         }},
        {"getPetAlertDest", [] {
             return Op([](const std::string& name, const Args& a) {
                 uint8_t out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
                 uint32_t rc = OP(getPetAlertDest)(&g_table, static_cast<uint8_t>(Num(a, 0)), out);
                 Print(name, rc, rc == 0 ? ToHex(out, 4) : "");
             });
         }},
        {"setPetAlertDest", [] {
             return Op([](const std::string& name, const Args& a) {
                 auto in = Hex(a.size() > 1 ? a[1] : "");
                 Print(name, OP(setPetAlertDest)(&g_table, static_cast<uint8_t>(Num(a, 0)), in.data()));
             });
         }},
        {"getChanSecurityKey", [] {
             return Op([](const std::string& name, const Args& a) {
                 uint8_t out[20];
                 uint32_t rc = OP(getChanSecurityKey)(&g_table, static_cast<uint32_t>(Num(a, 0)), out);
                 Print(name, rc, rc == 0 ? ToHex(out, 20) : "");
             });
         }},
        {"setChanSecurityKey", [] {
             return Op([](const std::string& name, const Args& a) {
                 auto in = Hex(a.size() > 1 ? a[1] : "");
                 // The call carries no length, so the buffer is brought to 20 bytes: a shorter key
                 // is filled with zeros, a longer one cut.
                 in.resize(20);
                 Print(name, OP(setChanSecurityKey)(&g_table, static_cast<uint32_t>(Num(a, 0)), in.data()));
             });
         }},
        {"getKivStatus", [] {
             return Op([](const std::string& name, const Args&) {
                 // Starts at 0 and is printed whatever the rc, so after a failed check state=0x00
                 // can mean that nothing was stored.
                 uint32_t state = 0;
                 uint32_t rc = OP(getKivStatus)(&g_table, &state);
                 char b[64];
                 // The type getters and g_IpmiKivRSSA are read after the slot call, so the line
                 // shows what the table knows once this check is done.
                 std::snprintf(b, sizeof b, "state=0x%02X type=%u specific=%u rssa=0x%02X", state, getKivType(),
                               getSpecificKivType(), g_IpmiKivRSSA);
                 Print(name, rc, b);
             });
         }},
    };
}

void Slots() {
    std::string empty;
    // The private data slot is left out because it holds a data pointer, not an operation. Each
    // number gets a space in front, as in "slots empty: 151 250", and an output that ends at the
    // colon means that no slot is empty.
    for (uint32_t i = 0; i < KIVIPMI_SLOT_COUNT; ++i)
        if (i != KIVIPMI_SLOT_pPrivateData && !g_table.slot[i].op) empty.append(1, ' ').append(std::to_string(i));
    std::printf("slots empty:%s\n", empty.c_str());
    // The first test is needed because two null pointers would otherwise compare equal and print
    // "private".
    std::printf("slot 289 %s\n", KivIpmiPriv(&g_table) && KivIpmiPriv(&g_table) == g_pPrivateData ? "private" : "other");
    // Slots hold one general function type, so the address has to be cast to it before comparing.
    // Another function in this slot prints "other", which a plain check for null would miss.
    std::printf("slot 150 %s\n",
                g_table.slot[150].op == reinterpret_cast<KivIpmiSlotFn>(&getKivStatus) ? "getKivStatus" : "other");
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    // Recognised as the first word alone; further on, "-d" would be taken as a step or an
    // argument. It has to be handled before KivIpmiInit so that the start-up is traced too.
    if (argc > 1 && std::strcmp(argv[1], "-d") == 0) {
        TraceLogSetLevel(TRACE_LEVEL_ALL);
        // Without timestamps, tests can compare trace lines with fixed text.
        TraceLogEnableTimestamps(0);
        first = 2;
    }
    std::memset(&g_table, 0xA5, sizeof g_table);  // Init must zero what it does not fill
    // Lives on the stack of main, and so until after KivIpmiUninit; the block must not go out of
    // scope while the table is in use.
    uint8_t block[kKivIpmiCallerBlockSize] = {};
    uint32_t rc = KivIpmiInit(&g_table, block);
    std::printf("init rc=%u\n", rc);
    std::fflush(stdout);
    // A refused start-up ends the run here: no step is run and KivIpmiUninit is not called. Since
    // the table was filled with a pattern beforehand, nonnull=0 shows that the init call cleared
    // it even though it failed.
    if (rc != 0) {
        size_t nonnull = 0;
        for (const KivIpmiSlot& s : g_table.slot) nonnull += s.op != nullptr;
        std::printf("nonnull=%zu\n", nonnull);
        return 0;
    }
    auto ops = Ops();
    for (int i = first; i < argc; ++i) {
        std::string step = argv[i];
        // In "setNicVlanID 100 getNicVlanID", 100 is an argument and the next word a new step. An
        // argument that equals a step name therefore cannot be passed. The four steps handled
        // directly below are not in ops, so the loop condition names them one by one; a new step
        // of that kind must be added in both places, or it is swallowed as an argument of the step
        // before it.
        Args args;
        // A step's arguments are the following words up to the next step name.
        while (i + 1 < argc && !ops.count(argv[i + 1]) && std::strcmp(argv[i + 1], "slots") != 0 &&
               std::strcmp(argv[i + 1], "chan") != 0 && std::strcmp(argv[i + 1], "status") != 0 &&
               std::strcmp(argv[i + 1], "cc") != 0)
            args.push_back(argv[++i]);
        if (step == "slots") {
            Slots();
        } else if (step == "chan") {
            uint8_t lan = 0xEE, serial = 0xEE;
            // These lookups take the private block, not the table. Both start from 0xEE, so 238 in
            // the output marks a number that was not stored.
            uint32_t r1 = getLanChanNumb(KivIpmiPriv(&g_table), &lan);
            uint32_t r2 = getSerialChanNumb(KivIpmiPriv(&g_table), &serial);
            // The loaded flag is read after both lookups, so it shows where the second one left
            // the discovery.
            std::printf("chan rc=%u,%u lan=%u serial=%u loaded=%u\n", r1, r2, lan, serial,
                        KivIpmiPriv(&g_table)->chanLoaded);
        } else if (step == "status") {
            std::printf("status %lu %s\n", Num(args, 0), KivIpmiGetStatusStr(static_cast<uint32_t>(Num(args, 0))));
        } else if (step == "cc") {
            std::printf("cc 0x%lX %s\n", Num(args, 0), getIpmiCompletionCodeStr(static_cast<uint32_t>(Num(args, 0))));
        } else if (auto it = ops.find(step); it != ops.end()) {
            // The first call picks the operation out of the table, the second runs it.
            it->second()(step, args);
        } else {
            std::printf("unknown step %s\n", step.c_str());
        }
        std::fflush(stdout);
    }
    rc = KivIpmiUninit(&g_table);
    size_t nonnull = 0;
    // Counts over the whole array, with no exception for the private data slot as in Slots, so
    // nonnull=0 covers that slot as well.
    for (const KivIpmiSlot& s : g_table.slot) nonnull += s.op != nullptr;
    std::printf("uninit rc=%u nonnull=%zu\n", rc, nonnull);
    return 0;
}
