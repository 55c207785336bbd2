// kivctl preset NAME...: seeds the simulated Kiv with a whole state at once.
//   populated  a Kiv in use: every group and index the configuration reads
//              holds a value other than the factory's (users 2 to 16, e-mail
//              alerts, PET and IPv6 trap destinations, event filters, role
//              groups, an SD card with attached and detached partitions,
//              power supplies, static addresses with DHCP and automatic
//              configuration off), on whatever controller type is set;
//   fixed      the part of populated that no configuration file sets: the
//              SD card and its partitions, the third power supply, the
//              users' passwords (user 15 named and enabled without one),
//              and what a modular Kiv holds read-only (IPv6 URL, VLAN, the
//              cap); a fresh state with fixed is where a file saved from
//              populated loads back whole;
//   nocap      no power cap set (the cap reads 65535);
//   cap0       a power cap of 0;
//   caplow     a power cap below the Kiv's minimum;
//   refused    values the Kiv holds that its configuration objects refuse
//              (automatic DNS 2, smart-card mode 9, DNS server 127.0.0.1,
//              a privilege word of 512, an empty IPv6 record).
// Presets apply on top of the present state, in the order named, so
// `preset populated nocap` is a Kiv in use without a cap. Each is a list of
// kivctl command lines, so what it seeds can be read off below and every
// value is written in the same form `kivctl` seeds it by hand.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "extcfg.hpp"
#include "ipmi.hpp"
#include "kivctl.hpp"
#include "kivmodel.hpp"

using namespace kivsim::kiv;

namespace {

using Line = std::vector<std::string>;

std::string Num(unsigned n) { return std::to_string(n); }

std::string HexOf(std::string_view text, size_t width) {
    Bytes b(width, 0);
    for (size_t i = 0; i < text.size() && i < width; ++i) b[i] = static_cast<uint8_t>(text[i]);
    return Hex(b);
}

// Users 2 to 16: a name, a password, enabled but for two, privileges that
// differ per user on both channels, SOL for every other one and a Kiv
// privilege word of their own. User 2 keeps the name root.
void Users(std::vector<Line>& out) {
    static const unsigned kLanPriv[] = {2, 3, 4, 0xF};
    static const unsigned kKivPriv[] = {0x1FF, 0x001, 0x0C3, 0x0FF, 0x000};
    for (unsigned u = 2; u <= 16; ++u) {
        const std::string name = u == 2 ? "root" : "user" + Num(u);
        const unsigned lan = kLanPriv[u % 4], serial = kLanPriv[(u + 1) % 4];
        Line l = {"user", Num(u), "name", name, "password", "Pw" + Num(u) + "secret",
                  u == 7 || u == 12 ? "disable" : "enable"};
        l.insert(l.end(), {"access", "1", Num(0x10 | lan), "access", "2", Num(0x10 | serial)});
        out.push_back(l);
        out.push_back({"state", "set", "user." + Num(u) + ".payload.1", u % 2 ? "02000000" : "00000000"});
        out.push_back({"extcfg", "0x04", Num(u), "privilege=" + Num(kKivPriv[u % 5])});
    }
    // A named user that has no password (as one added by name alone).
    out.push_back({"state", "del", "user.15.pw"});
}

// The LAN channel (1) and the serial channel (2) as the IPMI requests
// keep them, and the trap destinations with their alert policies.
void Ipmi(std::vector<Line>& out) {
    // Channel access: always available with alerting on, operator limit;
    // the serial channel with administrator limit.
    out.push_back({"state", "set", "chan.1.access.nv", "0203"});
    out.push_back({"state", "set", "chan.1.access.v", "0203"});
    out.push_back({"state", "set", "key.1.1", "0102030405060708090a0b0c0d0e0f1011121314"});
    out.push_back({"state", "set", "lan.1.16.0", HexOf("kivpop", 18)});
    out.push_back({"state", "set", "lan.1.3.0", "0a000a05"});     // 10.0.10.5
    out.push_back({"state", "set", "lan.1.6.0", "ffff0000"});     // 255.255.0.0
    out.push_back({"state", "set", "lan.1.12.0", "0a000001"});    // 10.0.0.1
    out.push_back({"state", "set", "lan.1.4.0", "01"});           // static
    out.push_back({"state", "set", "lan.1.20.0", "0a80"});        // VLAN 10, on
    out.push_back({"state", "set", "lan.1.21.0", "03"});
    for (unsigned d = 1; d <= 4; ++d) {
        char dest[32];
        std::snprintf(dest, sizeof dest, "%02x00000a0001%02x000000000000", d, 20 + d);   // 10.0.1.(20+d)
        out.push_back({"state", "set", "lan.1.19." + Num(d), dest});
    }
    for (unsigned d = 1; d <= 4; ++d)
        out.push_back({"preset-ipv6dest", Num(d), d == 4 ? "2001:db8:0:4:0:0:0:162" : "2001:db8:0:" + Num(d) + "::162"});
    // Alert policies: IPv4 destination 2 and IPv6 destination 3 (entry 7)
    // off, the rest on.
    for (unsigned p = 1; p <= 8; ++p) {
        char entry[16];
        std::snprintf(entry, sizeof entry, "%02x%02x%02x00", p, p == 2 || p == 7 ? 0x10 : 0x18,
                      0x10 | (p <= 4 ? p : p - 4));
        out.push_back({"state", "set", "pef.9." + Num(p), entry});
    }
    // SOL: on, operator, other timings, 57600 bit/s.
    out.push_back({"state", "set", "sol.1.1.0", "01"});
    out.push_back({"state", "set", "sol.1.2.0", "03"});
    out.push_back({"state", "set", "sol.1.3.0", "1450"});
    out.push_back({"state", "set", "sol.1.5.0", "09"});
    out.push_back({"state", "set", "sol.1.6.0", "09"});
    // The IPMI serial channel of a monolithic Kiv.
    out.push_back({"state", "set", "serial.2.3.0", "01"});
    out.push_back({"state", "set", "serial.2.7.0", "4009"});
    out.push_back({"state", "set", "serial.2.29.0", "0022"});
    out.push_back({"state", "set", "chan.2.access.nv", "0203"});
    out.push_back({"state", "set", "chan.2.access.v", "0203"});
    // Sensor redundancy policy 1+1.
    out.push_back({"state", "set", "sysinfo.254.0.0", "0007000200"});
    out.push_back({"state", "set", "oem.nicsel", "02"});
    out.push_back({"state", "set", "boot.5", "8008000000"});      // boot once, PXE
}

// Every event filter users see: the even ones off, actions that differ.
void Filters(std::vector<Line>& out) {
    for (unsigned f = 1; f <= 22; ++f) out.push_back({"preset-filter", Num(f), f % 2 ? "1" : "0", Num(f % 4)});
}

// The extended-configuration groups, field by field.
void Groups(std::vector<Line>& out) {
    for (unsigned i = 1; i <= 4; ++i)
        out.push_back({"extcfg", "0x08", Num(i), i == 3 ? "enabled=0" : "enabled=1",
                       "address=ops" + Num(i) + "@example.test", "message=Alert " + Num(i)});
    out.push_back({"extcfg", "0x0C", "0", "enabled=1", "idleTimeout=900", "httpPort=8080", "httpsPort=8443"});
    out.push_back({"extcfg", "0x0B", "0", "enabled=1", "idleTimeout=600", "port=2323"});
    out.push_back({"extcfg", "0x0A", "0", "enabled=1", "idleTimeout=1200", "port=2222"});
    out.push_back({"extcfg", "0x11", "0", "enabled=1", "redirectionEnabled=0", "idleTimeout=600", "baudRate=115200",
                   "authDisabled=0", "escapeKey=^]", "historySize=4096", "loginCommand=connect com2"});
    out.push_back({"extcfg", "0x28", "0", "enabled=1", "port=1514", "server1=log1.example.test",
                   "server2=10.0.0.52", "server3=log3.example.test"});
    out.push_back({"extcfg", "0x12", "0", "cliEnabled=1", "smtpServer=mail.example.test", "LCdriveEnable=1"});
    out.push_back({"extcfg", "0x02", "0", "fullDuplex=0", "autoNegotiation=0", "speed100=0", "nicEnabled=1",
                   "ipv4Enabled=1"});
    out.push_back({"extcfg", "0x03", "0", "mtu=1400"});
    out.push_back({"extcfg", "0x05", "0", "enabled=1", "community=opscomm"});
    out.push_back({"extcfg", "0x06", "0", "dhcpEnabled=0", "server1=0a000035", "server2=0a000036", "registerEnabled=1",
                   "kivName=kiv-rack12", "domainNameDhcp=0", "domainName=example.test"});
    out.push_back({"extcfg", "0x20", "0", "enabled=1", "address=2001:db8::10", "gateway=2001:db8::1",
                   "prefixLen=48", "autoConfig=0", "autoDns=0", "dns1=2001:db8::53", "dns2=2001:db8::54"});
    out.push_back({"extcfg", "0x23", "0", "url=https://[2001:db8::10]:8443"});
    out.push_back({"extcfg", "0x13", "0", "ipRangeEnabled=1", "ipRangeAddress=0a000000", "ipRangeMask=ff000000",
                   "ipBlockEnabled=0", "ipBlockFailCount=3", "ipBlockFailWindow=120", "ipBlockPenaltyTime=600"});
    out.push_back({"extcfg", "0x07", "0", "enabled=1", "timeout=90", "kivDomain=corp.example.test",
                   "kivName=kiv12", "type=2", "sso=0", "dc1=dc1.corp.example.test", "dc2=dc2.corp.example.test",
                   "dc3=", "gc1=gc1.corp.example.test", "gc2=", "gc3=", "certValid=0"});
    out.push_back({"extcfg", "0x2D", "0", "lookUpEnabled=1", "lookUpUserDomain=0", "lookUpDomain=corp.example.test",
                   "globalLookUpEnabled=1", "rootDomain=example.test"});
    out.push_back({"extcfg", "0x29", "0", "enabled=1", "server=ldap.example.test", "port=389",
                   "baseDN=dc=example,dc=test", "userAttribute=cn", "groupAttribute=uniqueMember",
                   "groupAttrIsDN=0", "bindDN=cn=kiv,dc=example,dc=test", "searchFilter=(objectClass=person)",
                   "certValidation=0"});
    static const unsigned kGroupPriv[] = {0x1FF, 0x0F9, 0x001, 0x0C1, 0x003};
    for (unsigned g = 1; g <= 5; ++g) {
        out.push_back({"extcfg", "0x2A", Num(g), "dn=cn=group" + Num(g) + ",dc=example,dc=test",
                       "privilege=" + Num(kGroupPriv[g - 1])});
        out.push_back({"extcfg", "0x1B", Num(g), "name=role" + Num(g), "domain=corp.example.test",
                       "privilege=" + Num(kGroupPriv[5 - g])});
    }
    for (unsigned d = 1; d <= 40; ++d)
        out.push_back({"extcfg", "0x24", Num(d), "name=dom" + Num(d) + ".example.test"});
    out.push_back({"extcfg", "0x25", "0", "logon=1", "crl=1"});
    out.push_back({"extcfg", "0x09", "0", "keySize=1024", "commonName=kiv12.example.test", "orgName=Example",
                   "orgUnit=Ops", "locality=Springfield", "stateName=Land", "countryCode=US",
                   "email=ops@example.test"});
    out.push_back({"extcfg", "0x0D", "0", "enabled=1", "maxSessions=2", "kmPort=5910", "encryptionEnabled=0",
                   "asrEnabled=0", "videoPort=5911", "localServerVideo=0"});
    out.push_back({"extcfg", "0x1D", "0", "localConfigDisable=0", "postConfigDisable=1"});
    out.push_back({"extcfg", "0x0E", "0", "attached=0", "bootOnce=1", "floppyEmulation=1"});
    out.push_back({"extcfg", "0x19", "0", "offset=4294967236", "daylightOffset=60"});   // -60 minutes
    out.push_back({"extcfg", "0x10", "0", "tftpEnabled=1", "tftpPath=/fw/kiv.d9", "tftpAddress=10.0.0.69"});
    out.push_back({"mw", "config", "cfgLogging", "cfgLoggingSELOEMEventFilterEnable", "0"});
    out.push_back({"mw", "config", "cfgLogging", "cfgLoggingSELCircularLogging", "0"});
}

// Power: a cap inside the range, the cap switched on, a third supply;
// the SD card with one attached and two detached partitions.
void PowerAndSd(std::vector<Line>& out) {
    out.push_back({"power", "cap", "cap=420"});
    out.push_back({"power", "enable", "on=1"});
    out.push_back({"power", "psu", "3", "in=900", "amps=70", "out=850", "type=0", "status=1"});
    out.push_back({"sd", "card", "present=1", "enabled=1", "init=1", "size=7680", "free=5632"});
    out.push_back({"sd", "part", "1", "label=OS1", "size=1024", "emu=1", "fmt=1", "access=0", "attach=1"});
    out.push_back({"sd", "part", "2", "label=DATA2", "size=512", "emu=2", "fmt=2", "access=1", "attach=0"});
    out.push_back({"sd", "part", "3", "label=SPARE3", "size=512", "emu=1", "fmt=0", "access=0", "attach=0"});
}

// What a configuration file cannot carry or create (see the header).
void Fixed(std::vector<Line>& out) {
    for (unsigned u = 2; u <= 16; ++u) {
        // Disabled: a file enables those it shows enabled.
        if (u != 15) out.push_back({"user", Num(u), "password", "Pw" + Num(u) + "secret", "disable"});
    }
    out.push_back({"user", "15", "name", "user15", "enable"});
    out.push_back({"state", "set", "lan.1.20.0", "0a80"});   // VLAN 10, on
    out.push_back({"state", "set", "lan.1.21.0", "03"});
    out.push_back({"extcfg", "0x23", "0", "url=https://[2001:db8::10]:8443"});
    out.push_back({"state", "set", "sysinfo.254.0.0", "0007000200"});   // a file never writes the policy
    PowerAndSd(out);
}

std::vector<Line> Preset(const std::string& name, bool& known) {
    std::vector<Line> out;
    known = true;
    if (name == "fixed") {
        Fixed(out);
    } else if (name == "populated") {
        Fixed(out);
        Users(out);
        Ipmi(out);
        Filters(out);
        Groups(out);
    } else if (name == "nocap") {
        out.push_back({"power", "cap", "cap=65535"});
    } else if (name == "cap0") {
        out.push_back({"power", "cap", "cap=0"});
    } else if (name == "caplow") {
        out.push_back({"power", "cap", "cap=100"});
    } else if (name == "refused") {
        out.push_back({"extcfg", "0x20", "0", "autoDns=2"});
        out.push_back({"extcfg", "0x25", "0", "logon=9"});
        out.push_back({"extcfg", "0x06", "0", "server1=7f000001"});
        out.push_back({"extcfg", "0x04", "3", "privilege=512"});
        out.push_back({"preset-empty-ipv6"});
    } else {
        known = false;
    }
    return out;
}

// One event filter: enable bit and action byte of entry F.
int Filter(unsigned f, bool enabled, unsigned action) {
    Txn t;
    Area& a = t.ipmi();
    Bytes e = a.GetOr(Key("pef", 6, f), Bytes{});
    if (e.size() < 3) return 1;
    e[1] = static_cast<uint8_t>(enabled ? (e[1] | 0x80) : (e[1] & 0x7F));
    e[2] = static_cast<uint8_t>(action);
    a.Set(Key("pef", 6, f), e);
    return 0;
}

// IPv6 trap destination D (System Info parameter 0xF0): block 0 holds the
// set, the destination, the encoding, the length (counting three zero
// bytes), those zeros and 11 characters; each later block 16 characters.
int Ipv6Destination(unsigned d, const std::string& text) {
    Txn t;
    size_t sent = 0;
    unsigned set = 0;
    do {
        const size_t head = set == 0 ? 7 : 2;
        const size_t chunk = std::min(set == 0 ? size_t{11} : size_t{16}, text.size() - sent);
        Bytes block(head + chunk, 0);
        block[0] = static_cast<uint8_t>(set);
        block[1] = static_cast<uint8_t>(d);
        if (set == 0) block[3] = static_cast<uint8_t>(text.size() + 3);
        for (size_t i = 0; i < chunk; ++i) block[head + i] = static_cast<uint8_t>(text[sent + i]);
        if (SetSysInfoParam(t, 0xF0, block).status != 0) return 1;
        sent += chunk;
        ++set;
    } while (sent < text.size());
    return 0;
}

int Run(const Line& l) {
    if (l[0] == "preset-ipv6dest") return Ipv6Destination(static_cast<unsigned>(std::stoul(l[1])), l.size() > 2 ? l[2] : "");
    if (l[0] == "preset-filter") {
        return Filter(static_cast<unsigned>(std::stoul(l[1])), l[2] == "1", static_cast<unsigned>(std::stoul(l[3])));
    }
    if (l[0] == "preset-empty-ipv6") {
        Txn t;
        SetExtCfgRecord(t, 0x20, 0, Bytes{});
        return 0;
    }
    return KivctlRun(l);
}

int PresetCmd(const std::vector<std::string>& args) {
    if (args.empty()) {
        std::fprintf(stderr, "usage: kivctl preset populated|fixed|nocap|cap0|caplow|refused...\n");
        return 2;
    }
    for (const std::string& name : args) {
        bool known = false;
        std::vector<Line> lines = Preset(name, known);
        if (!known) {
            std::fprintf(stderr, "kivctl: unknown preset '%s'\n", name.c_str());
            return 2;
        }
        for (const Line& l : lines) {
            if (Run(l) != 0) {
                std::string text;
                for (const std::string& w : l) text += (text.empty() ? "" : " ") + w;
                std::fprintf(stderr, "kivctl: preset %s: '%s' failed\n", name.c_str(), text.c_str());
                return 1;
            }
        }
    }
    return 0;
}

const KivctlCommand kPreset{"preset",
                            "preset populated|fixed|nocap|cap0|caplow|refused...   seed a Kiv in use (populated) and "
                            "its edge states, applied in turn on the present state",
                            PresetCmd};
KivctlRegistrar regPreset(&kPreset);

}  // namespace
