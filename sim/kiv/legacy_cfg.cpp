/*
 * Models the named configuration groups on top of the plain object store. The table text is parsed
 * once into groups and columns, and every lookup works on that result. A value is read from the
 * store if one was written and otherwise derived from the factory rules. Numeric access goes
 * through LegacyCfgRead and LegacyCfgWrite, while getoid and the named setoid come in through
 * LegacyCfgCommand and share the same value and write functions. The remaining functions tell
 * which reads, writes and command lines carry secret values.
 */
#include "legacy_cfg.hpp"

#include <cstdio>
#include <sstream>

namespace kivsim::kiv {

namespace {

constexpr uint8_t kInvalidArgument = 12;
// Answers a group name that is not in the table, and a named write whose index the group does not
// have because it has no instances.
constexpr uint8_t kInvalidGroup = 13;
constexpr uint8_t kReadOnly = 49;

// The firmware's groups, in its display order. Columns: NAME/KAT with K the
// kind (o object, c capability, i index), A the access (w read-write, r read
// only) and T the type byte in hex; "-" an unnamed column, "!" an action.
struct GroupText {
    // A maxIndex of 0 means a single set of values kept under index 0; otherwise the instances run
    // from 1 to maxIndex.
    unsigned id, maxIndex;
    const char* name;
    // The position of a word is the object's id, counted from 1, so unnamed columns and actions
    // must keep their places or all later ids shift.
    const char* columns;
};
// The order is the one "getoid -t" prints and is not sorted by id (12 comes after 15), so lookups
// search instead of indexing. In a type byte the high digit selects the default value and the
// length limit, and the low digit holds flags. For example, cfgUserAdminUserName/ow71 is the third
// word of group 8: object 3, writable, type 0x71, at most 19 characters.
const GroupText kGroups[] = {
    {1, 0, "peltaInfo", "peltaCapabilities/cr00 peltaType/cr01 peltaProductInfo/or01 peltaDescriptionInfo/or01 peltaVersionInfo/or01 peltaName/ow61 idPcmciaInfo/or01 -/cr00 -/cr00 -/cr00 -/cr00 -/cr00 -/cr00 peltaMisc/ow91"},
    {2, 0, "mngKivControl", "-/cr00 ! ! ! ! ! ! !"},
    {3, 0, "cfgMonitor", "cfgMonitorCapabilities/cr00 cfgMonitorExtPwrScrRule/ow31 cfgMonitorBatteryRule/ow31"},
    {4, 0, "cfgLanNetworking", "cfgNicCapabilities/cr00 cfgNicEnable/ow21 cfgNicIpAddress/ow11 cfgNicNetmask/ow11 cfgNicGateway/ow11 cfgNicUseDhcp/ow21"},
    {5, 0, "cfgCurrentLanNetworking", "cfgNicCurrentCapabilities/cr00 cfgNicCurrentIpAddress/or01 cfgNicCurrentNetmask/or01 cfgNicCurremtGateway/or01 cfgNicCurrentDhcpWasUsed/or01"},
    {6, 0, "cfgDialupNetworking", "cfgDialupCapabilities/cr00 cfgDialupDialInEnable/ow21 cfgDialupDialOutEnable/ow21 cfgDialupDialInDhcpEnable/ow21 cfgDialupDialInBaseIpAddr/ow11 cfgDialupDialInDfltIpAddr/ow11 cfgDialupDiIdleTimeout/ow41 cfgDialupDiMaxConnectTime/ow41 cfgDialupDialType/ow31 cfgDialupModemInitString/ow91 cfgDialupModemBaudRate/ow41 cfgDialupModemPort/ow41 cfgDialupDialInAuthType/ow31 cfgDialupDialOutModemConnectTimeout/ow41"},
    {7, 0, "cfgRemoteHosts", "cfgRhostsCapabilities/cr00 cfgRhostsSmtpEmailEnable/ow21 cfgRhostsFloppyTftpEnable/ow21 cfgRhostsFwUpdateTftpEnable/ow21 cfgRhostsSmtpServerIpAddr/ow11 cfgRhostsFloppyTftpIpAddr/ow11 cfgRhostsFloppyTftpPath/owb1 cfgRhostsFwUpdateIpAddr/ow11 cfgRhostsFwUpdatePath/owb1"},
    {8, 16, "cfgUserAdmin", "cfgUserAdminIndex/ir01 cfgUserAdminCapabilities/cr00 cfgUserAdminUserName/ow71 cfgUserAdminPassword/owbd cfgUserAdminPrivilege/ow81 cfgUserAdminPrivilegeCapabilities/cr00 cfgUserAdminAlertFilterKivEventMask/ow41 cfgUserAdminAlertFilterSysEventMask/ow41 cfgUserAdminAlertFilterKivCapabilities/cr00 cfgUserAdminAlertFilterSysCapabilities/cr00 cfgUserAdminPageNumericEnable/ow21 cfgUserAdminPageNumericNumber/owa1 cfgUserAdminPageNumericMessage/ow81 cfgUserAdminPageNumericHangupDelay/ow41 cfgUserAdminPageAlphaEnable/ow21 cfgUserAdminPageAlphaNumber/owa1 cfgUserAdminPageAlphaProtocol/ow51 cfgUserAdminPageAlphaBaudRate/ow41 cfgUserAdminPageAlphaCustomMsg/ow81 cfgUserAdminPageAlphaModemConnectTimeout/ow41 cfgUserAdminPageAlphaPagerId/ow81 cfgUserAdminPageAlphaPassword/ow81 cfgUserAdminEmailEnable/ow21 cfgUserAdminEmailAddress/ow91 cfgUserAdminEmailCustomMsg/ow81 cfgUserAdminPageModemInitString/ow81 cfgUserAdminPageModemPort/ow41 ! ! ! cfgUserAdminType/ow31"},
    {9, 16, "cfgTraps", "cfgTrapsIndex/ir01 cfgTrapsCapabilities/cr00 cfgTrapsDestIpAddr/ow11 cfgTrapsEnable/ow21 cfgTrapsSnmpCommunity/ow81 cfgTrapsFilterKivEventMask/ow41 cfgTrapsFilterSysEventMask/ow41 cfgTrapsFilterKivCapabilities/cr00 cfgTrapsFilterSysCapabilities/cr00 !"},
    {10, 16, "cfgDemandDial", "cfgDemainDialIndex/ir01 cfgDemandDialCapabilities/cr00 cfgDemandDialIpAddr/ow11 cfgDemandDialPhoneNumber/owa1 cfgDemandDialPppUserName/ow81 cfgDemandDialPppPassword/ow83 cfgAuthType/ow31"},
    {11, 16, "cfgDialinUsers", "cfgDialinUsrIndex/ir01 cfgDialinUsrCapabilities/cr00 cfgDialinUsrPppUserName/ow61 cfgDialinUsrPppUserPassword/ow63 cfgDialinUsrCallbackType/ow31 cfgDialinUsrCallbackNumber/owa1"},
    {13, 0, "cfgSessionManagement", "cfgSsnMgtCapabilities/cr00 cfgSsnMgtMaxConRedirSessions/ow41 cfgSsnMgtMaxSessions/ow41 cfgSsnMgtMaxSessionsPerUser/ow41"},
    {14, 0, "cfgSerial", "cfgSerialCapabilities/cr00 cfgSerialBaudRate/ow61 cfgSerialConsoleEnable/ow21 cfgSerialConsoleQuitKey/ow91 cfgSerialConsoleIdleTimeout/ow41 cfgSerialConsoleShellType/ow31 cfgSerialConsoleNoAuth/ow21 cfgSerialConsoleCommand/owa1 cfgSerialTelnetEnable/ow21 cfgSerialConsoleColor/ow21 cfgSerialConsoleAnsi/ow21 cfgSerialTelnetColor/ow21 cfgSerialTelnetAnsi/ow21 cfgSerialCom2RedirEnable/ow21"},
    {15, 0, "cfgNetTuning", "cfgNetTuningCapabilities/cr00 cfgNetTuningNicMtu/ow41 cfgNetTuningIpTtl/ow41 cfgNetTuningTcpSrttBase/ow41 cfgNetTuningTcpSrttDflt/ow41 cfgNetTuningTcpReXmtMin/ow41 cfgNetTuningTcpReXmtMax/ow41 cfgNetTuningIpSubnetsAreLocal/ow41 cfgNetTuningIpReassTtl/ow41 cfgNetTuningTcpMsl/ow41"},
    {12, 0, "cfgOobSnmp", "cfgOobSnmpCapabilities/cr00 cfgOobSnmpTrapsEnable/ow21 cfgOobSnmpAgentEnable/ow21"},
    {16, 0, "cfgKivTuning", "cfgKivTuneCapabilities/cr00 cfgKivTuneMnNwIpAddrBase/ow11 cfgKivTuneHostVncPasswdType/ow00 cfgKivTuneHostVncPasswd/ow00 cfgKivTuneHostVncPort/ow41 cfgKivTuneGenericFtpUser/ow61 cfgKivTuneGenericFtpPasswdType/owb1 cfgKivTuneGenericFtpPasswd/ow61 cfgKivTuneRemoteCrsPort/ow41 cfgKivTuneFwUpdateResetDelay/ow41 cfgKivTuneDialOutIdleTime/ow41 cfgKivTuneDialOutMaxConnectTime/ow41 cfgKivTuneT3debugEnable/ow21 cfgKivTuneRemoteKorvexEnable/ow21 cfgKivTuneMnConsoleDisableAllowed/ow21 cfgKivTuneMnConsoleNoDisableKeys/owb1 cfgKivTuneHostCom2BaudRate/ow61 cfgKivTuneFtpSettings/ow41"},
    {17, 0, "ifcKivManagedNodeOs", "ifcKivMnOsCapabilities/cr00 ifcKivMnOsHostname/owb1 ifcKivMnOsOsName/owb1 ifcKivMnOsOsType/ow01 ! ! -/ow00"},
    {18, 0, "cfgKivSecurity", "cfgKivSecCapabilities/cr00 cfgKivSecCsrKeySize/ow41 cfgKivSecCsrCommonName/owb1 cfgKivSecCsrOrganizationName/owb1 cfgKivSecCsrOrganizationUnit/owb1 cfgKivSecCsrLocalityName/owb1 cfgKivSecCsrStateName/owb1 cfgKivSecCsrCountryCode/ow51 cfgKivSecCsrEmailAddr/owb1 cfgKivSecSslEnable/ow21 cfgKivSecVncInEncryptEnable/ow21 cfgKivSecAuthLocalKivEnable/cr21 cfgKivSecAuthLocalOsEnable/ow21"},
};

// Factory values that differ from the type's own (0.0.0.0, 0, empty).
struct Factory {
    // The index is the one Instance returns: 0 for a group without instances, from 1 otherwise.
    // Listing {8, 3, 1} therefore makes only the first user a used one.
    unsigned group, object, index;
    const char* value;
};
const Factory kFactory[] = {
    {1, 3, 0, "TAMB III"},
    {1, 4, 0, "Kiv remote access card"},
    {1, 5, 0, "3.20"},
    {4, 2, 0, "1"},
    {4, 3, 0, "192.168.20.120"},
    {4, 4, 0, "255.255.255.0"},
    {4, 5, 0, "192.168.20.1"},
    {5, 2, 0, "192.168.20.120"},
    {5, 3, 0, "255.255.255.0"},
    {5, 4, 0, "192.168.20.1"},
    {8, 3, 1, "root"},
    {8, 5, 1, "0x000001ff"},
    {9, 5, 1, "public"},
    {14, 2, 0, "115200"},
    {15, 2, 0, "1500"},
    {15, 3, 0, "64"},
    {16, 6, 0, "kivftp"},
};

std::vector<LegacyCfgGroup> Build() {
    std::vector<LegacyCfgGroup> out;
    for (const GroupText& t : kGroups) {
        LegacyCfgGroup g;
        g.id = t.id;
        g.maxIndex = t.maxIndex;
        // In groups with instances, column 3 is the key: its factory value is empty unless
        // kFactory names one, which marks the instance as unused.
        g.keyObject = t.maxIndex ? 3 : 0;
        g.name = t.name;
        std::istringstream in(t.columns);
        for (std::string w; in >> w;) {
            LegacyCfgColumn c;
            // Taken before the push, so the first column gets id 1; LegacyCfgColumnById relies on
            // this.
            c.id = static_cast<unsigned>(g.columns.size() + 1);
            if (w == "!") {
                c.kind = 2;
            } else {
                size_t slash = w.find('/');
                // An unnamed column gets an empty name, which getoid skips and the name lookup
                // never matches.
                c.name = w.substr(0, slash) == "-" ? "" : w.substr(0, slash);
                // Letters sit at fixed places after the slash: "cfgNicEnable/ow21" gives kind 1,
                // writable, type 0x21. The kinds are 1 object, 2 action, 3 capability and 4 index,
                // and getoid prints the number.
                c.kind = w[slash + 1] == 'o' ? 1 : w[slash + 1] == 'c' ? 3 : 4;
                c.writable = w[slash + 2] == 'w';
                c.type = static_cast<uint8_t>(std::stoul(w.substr(slash + 3), nullptr, 16));
            }
            g.columns.push_back(c);
        }
        out.push_back(std::move(g));
    }
    return out;
}

std::string FactoryValue(const LegacyCfgGroup& g, const LegacyCfgColumn& c, unsigned index) {
    // The listed values come first, as the rules below would hide them: user 1's name "root" is in
    // a key column, which otherwise reads as empty.
    for (const Factory& f : kFactory)
        if (f.group == g.id && f.object == c.id && f.index == index) return f.value;
    if (c.kind == 4) return std::to_string(index);
    if (g.maxIndex && c.id == g.keyObject) return "";   // an unused instance
    // Type 0x00 gives the zero mask, while an odd type such as the 0x21 of
    // cfgKivSecAuthLocalKivEnable gives an empty text.
    if (c.kind == 3) return c.type & 1 ? "" : "0x00000000";
    // Actions, and objects whose type has the lowest bit clear, such as ow00, have no default
    // text.
    if (c.kind != 1 || !(c.type & 1)) return "";
    switch (c.type >> 4) {
        case 1: return "0.0.0.0";
        case 2: case 3: case 4: return "0";
        default: return "";
    }
}

// The instance a read or write names: 0 for a group without instances
// (whatever index was asked), 1-16 otherwise; nullopt when out of range.
std::optional<unsigned> Instance(const LegacyCfgGroup& g, unsigned index) {
    // With group 4, index 7 becomes 0, so every index reads the same value; with group 8, both 0
    // and 17 are refused.
    if (g.maxIndex == 0) return 0u;
    if (index < 1 || index > g.maxIndex) return std::nullopt;
    return index;
}

// The firmware's own value check of "setoid -c": the length limits of the
// text types; 12 when refused.
uint8_t Check(const LegacyCfgColumn& c, std::string_view value) {
    // Indexed by the high digit of the type, with 0 for no limit. Type 0x51 allows 3 characters
    // and 0xb1 allows 254.
    static const unsigned kLimit[16] = {0, 0, 0, 0, 0, 3, 15, 19, 31, 63, 95, 254, 0, 0, 0, 0};
    unsigned limit = kLimit[c.type >> 4];
    if (limit && value.size() > limit) return kInvalidArgument;
    // Replies put one value on a line, so a line break inside a value would split it into two.
    if (value.find_first_of("\r\n") != std::string_view::npos) return kInvalidArgument;
    return 0;
}

std::string HexByte(unsigned v) {
    // Two digits and the terminating zero fit; the mask keeps wider numbers to two digits, so 300
    // prints as "2c".
    char b[4];
    std::snprintf(b, sizeof b, "%02x", v & 0xFF);
    return b;
}

LegacyReply GetOid(Txn& txn, const std::vector<std::string>& w) {
    // The list of groups gives id, highest index and key object in hex, then the name: group 8
    // prints as "08 10 03 cfgUserAdmin".
    if (w.size() == 2 && w[1] == "-t") {
        std::string out;
        for (const LegacyCfgGroup& g : LegacyCfgGroups())
            out += HexByte(g.id) + " " + HexByte(g.maxIndex) + " " + HexByte(g.keyObject) + " " + g.name + "\n";
        return {0, out};
    }
    // Only "-g NAME" and "-g NAME -i N" are accepted, in this order.
    if ((w.size() != 3 && w.size() != 5) || w[1] != "-g" || (w.size() == 5 && w[3] != "-i"))
        return {kInvalidArgument, ""};
    const LegacyCfgGroup* g = LegacyCfgGroupByName(w[2]);
    if (!g) return {kInvalidGroup, ""};
    // Without -i the index is 0, which Instance refuses for a group with instances; reading
    // cfgUserAdmin therefore needs -i.
    auto n = w.size() == 5 ? ParseNumber(w[4], 255) : std::optional<uint32_t>(0);
    auto index = n ? Instance(*g, *n) : std::nullopt;
    if (!index) return {kInvalidArgument, ""};
    std::string out;
    for (const LegacyCfgColumn& c : g->columns) {
        // Skipped columns still use up their ids, so the printed ids can jump: in group 1, object
        // 07 is followed by 0e.
        if (c.kind == 2 || c.name.empty()) continue;
        // From the factory, object 2 of group 4 prints as "04 00 02 01 21 03 cfgNicEnable 1":
        // group, index, object, kind, type, access (3 writable, 2 read-only), name and value. The
        // value can be dereferenced because the ids come from the table and the index has passed
        // Instance.
        out += HexByte(g->id) + " " + HexByte(*index) + " " + HexByte(c.id) + " " + HexByte(c.kind) + " " +
               HexByte(c.type) + " " + HexByte(c.writable ? 3 : 2) + " " + c.name + " " +
               *LegacyCfgValue(txn, g->id, c.id, *index) + "\n";
    }
    return {0, out};
}

// Options may come in any order, and the first word that is not an option is the value. The status
// names the first test that fails: missing or surplus words 12, unknown group 13, unknown object
// 12, read-only 49, refused value 12.
LegacyReply SetOidByName(Txn& txn, const std::vector<std::string>& w) {
    bool check = false;
    std::optional<std::string> group, object, value;
    std::optional<uint32_t> index = 0;
    for (size_t i = 1; i < w.size(); ++i) {
        if (w[i] == "-c") {
            check = true;
        } else if ((w[i] == "-g" || w[i] == "-o") && i + 1 < w.size()) {
            (w[i] == "-g" ? group : object) = w[i + 1];
            ++i;
        } else if (w[i] == "-i" && i + 1 < w.size()) {
            index = ParseNumber(w[++i], 255);
            if (!index) return {kInvalidArgument, ""};
        } else if (!value) {
            value = w[i];
        } else {
            return {kInvalidArgument, ""};
        }
    }
    if (!group || !object || !value) return {kInvalidArgument, ""};
    const LegacyCfgGroup* g = LegacyCfgGroupByName(*group);
    if (!g) return {kInvalidGroup, ""};
    const LegacyCfgColumn* c = LegacyCfgColumnByName(*g, *object);
    if (!c || c->kind == 2) return {kInvalidArgument, ""};
    if (!c->writable) return {kReadOnly, ""};
    if (uint8_t st = Check(*c, *value)) return {st, ""};
    // A -c line ends here, with the value tested and the store untouched.
    if (check) return {0, ""};
    auto st = LegacyCfgWrite(txn, g->id, c->id, *index, *value);
    // LegacyCfgWrite declines a nonzero index in a group without instances, so "-g cfgSerial -i 1"
    // ends as status 13.
    return {st.value_or(kInvalidGroup), ""};
}

// The words before the quoted value of a setoid line (names carry no quote).
std::vector<std::string> LeadingWords(std::string_view command) {
    // Cutting at the first quote keeps words inside the value, such as a "-o", from being taken
    // for options. Without a quote, find returns npos and the whole line is split.
    std::istringstream in(std::string(command.substr(0, command.find('"'))));
    std::vector<std::string> w;
    for (std::string s; in >> s;) w.push_back(s);
    return w;
}

const LegacyCfgColumn* NamedColumn(const std::vector<std::string>& w, const LegacyCfgGroup** group) {
    const LegacyCfgGroup* g = nullptr;
    const LegacyCfgColumn* c = nullptr;
    // Stops one word early, since an option needs a word after it.
    for (size_t i = 1; i + 1 < w.size(); ++i) {
        if (w[i] == "-g") g = LegacyCfgGroupByName(w[i + 1]);
        if (w[i] == "-o" && g) c = LegacyCfgColumnByName(*g, w[i + 1]);
    }
    if (group) *group = g;
    return c;
}

bool GroupHasSecret(const LegacyCfgGroup& g) {
    for (const LegacyCfgColumn& c : g.columns)
        if (LegacyCfgSecret(c)) return true;
    return false;
}

}  // namespace

const std::vector<LegacyCfgGroup>& LegacyCfgGroups() {
    // Built on the first call and never changed afterwards, so the pointers handed out by the
    // lookups stay valid for later calls.
    static const std::vector<LegacyCfgGroup> groups = Build();
    return groups;
}

const LegacyCfgGroup* LegacyCfgGroupById(unsigned id) {
    for (const LegacyCfgGroup& g : LegacyCfgGroups())
        if (g.id == id) return &g;
    return nullptr;
}

const LegacyCfgGroup* LegacyCfgGroupByName(std::string_view name) {
    for (const LegacyCfgGroup& g : LegacyCfgGroups())
        if (g.name == name) return &g;
    return nullptr;
}

const LegacyCfgColumn* LegacyCfgColumnById(const LegacyCfgGroup& g, unsigned id) {
    // Ids are positions counted from 1. The lower bound matters because 0, which LegacyCfgRead
    // uses for a whole group, would otherwise wrap to a huge index.
    return id >= 1 && id <= g.columns.size() ? &g.columns[id - 1] : nullptr;
}

const LegacyCfgColumn* LegacyCfgColumnByName(const LegacyCfgGroup& g, std::string_view name) {
    // Without the test for an empty name, asking for "" would find the first unnamed column or
    // action.
    for (const LegacyCfgColumn& c : g.columns)
        if (!c.name.empty() && c.name == name) return &c;
    return nullptr;
}

bool LegacyCfgSecret(const LegacyCfgColumn& c) {
    // Any of bits 1 to 3 in the type marks a secret: 0xbd and 0x83 have one set, 0x61 has none.
    // The two columns listed by name have types 0x61 and 0x81, which the mask alone would miss.
    return (c.type & 0x0E) != 0 || c.name == "cfgKivTuneGenericFtpPasswd" || c.name == "cfgUserAdminPageAlphaPassword";
}

std::optional<std::string> LegacyCfgValue(Txn& txn, unsigned group, unsigned object, unsigned index) {
    const LegacyCfgGroup* g = LegacyCfgGroupById(group);
    const LegacyCfgColumn* c = g ? LegacyCfgColumnById(*g, object) : nullptr;
    auto inst = g ? Instance(*g, index) : std::nullopt;
    if (!c || !inst) return std::nullopt;
    // A stored value wins even when it is empty, so a factory value can be overwritten with
    // nothing.
    if (auto v = LegacyGetObject(txn, group, object, *inst)) return v;
    return FactoryValue(*g, *c, *inst);
}

std::optional<LegacyReply> LegacyCfgRead(Txn& txn, unsigned group, unsigned object, unsigned index) {
    const LegacyCfgGroup* g = LegacyCfgGroupById(group);
    // nullopt leaves an unknown group or object to the caller, while an index out of range in a
    // known group is answered with status 12.
    if (!g) return std::nullopt;
    auto inst = Instance(*g, index);
    if (!inst) return LegacyReply{kInvalidArgument, ""};
    if (object != 0) {
        auto v = LegacyCfgValue(txn, group, object, *inst);
        if (!v) return std::nullopt;
        return LegacyReply{0, *v};
    }
    // Object 0 reads the whole group. Unnamed columns and actions are included, so the position of
    // a value gives its id; from the factory, group 3 answers 0x00000000, 0 and 0, each ended by a
    // carriage return.
    std::string out;
    for (const LegacyCfgColumn& c : g->columns) out += *LegacyCfgValue(txn, group, c.id, *inst) + "\r";
    return LegacyReply{0, out};
}

std::optional<uint8_t> LegacyCfgWrite(Txn& txn, unsigned group, unsigned object, unsigned index,
                                      std::string_view value) {
    const LegacyCfgGroup* g = LegacyCfgGroupById(group);
    // Another instance of a group without instances is a plain store object.
    if (!g || (g->maxIndex == 0 && index != 0)) return std::nullopt;
    const LegacyCfgColumn* c = LegacyCfgColumnById(*g, object);
    auto inst = Instance(*g, index);
    if (!c || c->kind == 2 || !inst) return kInvalidArgument;
    if (!c->writable) return kReadOnly;
    // The value is stored as given; the length and line break rules belong to Check, which
    // SetOidByName runs before coming here.
    LegacySetObject(txn, group, object, *inst, value);
    return 0;
}

// Tells the two forms of setoid apart: -g or -c means names and is handled here, while "setoid -G
// 4 -O 2 1" returns nullopt and goes on to the numeric form in LegacyRunCommand.
std::optional<LegacyReply> LegacyCfgCommand(Txn& txn, const std::vector<std::string>& words) {
    if (words.empty()) return std::nullopt;
    if (words[0] == "getoid") return GetOid(txn, words);
    if (words[0] != "setoid") return std::nullopt;
    for (size_t i = 1; i < words.size(); ++i)
        if (words[i] == "-g" || words[i] == "-c") return SetOidByName(txn, words);
    return std::nullopt;
}

bool LegacyCfgSecretRead(unsigned group, unsigned object) {
    const LegacyCfgGroup* g = LegacyCfgGroupById(group);
    if (!g) return false;
    // A read of the whole group returns all its columns, so one secret column makes the answer
    // secret.
    if (object == 0) return GroupHasSecret(*g);
    const LegacyCfgColumn* c = LegacyCfgColumnById(*g, object);
    return c && LegacyCfgSecret(*c);
}

// Object 0 stands for a whole group only when reading; LegacyCfgWrite finds no such column.
bool LegacyCfgSecretWrite(unsigned group, unsigned object) { return object != 0 && LegacyCfgSecretRead(group, object); }

// The result is the offset of the opening quote, where the secret value starts. For setoid -g
// cfgUserAdmin -o cfgUserAdminPassword "x" it is 47.
std::optional<size_t> LegacyCfgSecretCommandValue(std::string_view command) {
    auto w = LeadingWords(command);
    if (w.empty() || w[0] != "setoid") return std::nullopt;
    const LegacyCfgColumn* c = NamedColumn(w, nullptr);
    size_t quote = command.find('"');
    if (!c || !LegacyCfgSecret(*c) || quote == std::string_view::npos) return std::nullopt;
    return quote;
}

// getoid prints the whole group, so the group decides and the index does not matter. The "getoid
// -t" list holds no values and gives false.
bool LegacyCfgSecretCommandAnswer(std::string_view command) {
    auto w = LeadingWords(command);
    if (w.size() < 3 || w[0] != "getoid" || w[1] != "-g") return false;
    const LegacyCfgGroup* g = LegacyCfgGroupByName(w[2]);
    return g && GroupHasSecret(*g);
}

}  // namespace kivsim::kiv
