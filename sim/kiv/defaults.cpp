#include "defaults.hpp"

#include <openssl/rand.h>

#include <iterator>
#include <string>
#include <string_view>

#include "ipmi.hpp"
#include "power.hpp"

namespace kivsim::kiv {

namespace {

// Event filters of a factory-fresh Kiv: severity (bit per level: 0x08
// warning, 0x10 critical, 0x02 informational), sensor type, event/reading
// type of the trigger (bit 7: deassertion), and the low offset mask byte.
struct FactoryPefFilter {
    uint8_t severity, sensorType, trigger, offsets;
};
constexpr FactoryPefFilter kFactoryPefFilters[] = {
    {0x08, 0x04, 0x01, 0xFF}, {0x10, 0x04, 0x01, 0xFF},  // fan
    {0x08, 0x29, 0x6F, 0xFF}, {0x10, 0x29, 0x6F, 0xFF},  // battery
    {0x10, 0x02, 0x01, 0xFF},                            // voltage
    {0x08, 0x01, 0x01, 0xFF}, {0x10, 0x01, 0x01, 0xFF},  // temperature
    {0x10, 0x05, 0x6F, 0xFF},                            // intrusion
    {0x08, 0x04, 0x0B, 0x01}, {0x10, 0x04, 0x0B, 0x02},  // redundancy degraded, lost
    {0x08, 0x08, 0x6F, 0xFF}, {0x10, 0x08, 0x6F, 0xFF},  // power supply
    {0x10, 0x08, 0xEF, 0xFF},                            // power supply absent
    {0x08, 0x07, 0x6F, 0xFF}, {0x10, 0x07, 0x6F, 0xFF},  // processor
    {0x10, 0x07, 0xEF, 0xFF},                            // processor absent
    {0x10, 0x10, 0x6F, 0xFF},                            // event logging
    {0x08, 0x23, 0x6F, 0xFF},                            // watchdog
    {0x10, 0x03, 0x6F, 0xFF},                            // system power
    {0x08, 0x0C, 0x6F, 0xFF}, {0x10, 0x0C, 0x6F, 0xFF},  // memory
    {0x02, 0x15, 0xF0, 0xFF},                            // module absent
};

Bytes Padded(std::string_view text, size_t len) {
    Bytes b(len, 0);
    for (size_t i = 0; i < text.size() && i < len; ++i) b[i] = static_cast<uint8_t>(text[i]);
    return b;
}

// A string System Info parameter as the BIOS or the host would leave it:
// set 0 holds the encoding, the length and 14 bytes, sets 1.. 16 bytes each.
void StringParam(Area& a, unsigned param, std::string_view text) {
    unsigned set = 0;
    size_t pos = 0;
    do {
        Bytes data{static_cast<uint8_t>(set)};
        size_t room = 16;
        if (set == 0) {
            data.push_back(0);  // ASCII / Latin-1
            data.push_back(static_cast<uint8_t>(text.size()));
            room = 14;
        }
        Bytes chunk = Padded(text.substr(pos < text.size() ? pos : text.size()), room);
        data.insert(data.end(), chunk.begin(), chunk.end());
        a.Set(Key("sysinfo", param, set, 0), data);
        pos += room;
        ++set;
    } while (pos < text.size());
}

void IpmiDefaults(Area& a) {
    a.Set("bmc.slave", {0x20});
    a.Set("bmc.deviceid", {0x20, 0x01, 0x01, 0x15, 0x02, 0x9F, 0x11, 0x22, 0x00, 0x00, 0x01, 0x00,
                           0x00, 0x00, 0x00});
    a.Set("bmc.ipmiversion", {0x02});
    a.Set("bmc.guid", {0x4b, 0x49, 0x56, 0x53, 0x49, 0x4d, 0x00, 0x01, 0x80, 0x00, 0x00, 0x00,
                       0x00, 0x00, 0x00, 0x01});
    a.Set("bmc.watchdog", {0x04, 0x01, 0x00, 0x00, 0x58, 0x02, 0x2C, 0x01});
    a.Set("chassis.status", {0x01, 0x00, 0x00, 0x00});

    // Channel info: number, medium, protocol, session support, IANA, aux.
    a.Set("chan.1.info", {0x01, 0x04, 0x01, 0x82, 0xF2, 0x1B, 0x00, 0x00, 0x00});
    a.Set("chan.2.info", {0x02, 0x05, 0x05, 0x82, 0xF2, 0x1B, 0x00, 0x00, 0x00});
    for (unsigned ch : {kDefaultLanChannel, kDefaultSerialChannel}) {
        a.Set(Key("chan", ch) + ".access.nv", {0x02, 0x04});
        a.Set(Key("chan", ch) + ".access.v", {0x02, 0x04});
    }

    const unsigned lan = kDefaultLanChannel;
    a.Set(Key("lan", lan, 3, 0), {192, 168, 0, 120});
    a.Set(Key("lan", lan, 4, 0), {0x01});
    a.Set(Key("lan", lan, 5, 0), {0x02, 0x4b, 0x49, 0x56, 0x00, 0x01});
    a.Set(Key("lan", lan, 6, 0), {255, 255, 255, 0});
    a.Set(Key("lan", lan, 12, 0), {192, 168, 0, 1});
    a.Set(Key("lan", lan, 16, 0), Padded("public", 18));
    for (unsigned d = 1; d <= kLanDestinations; ++d) {
        Bytes dest(13, 0);
        dest[0] = static_cast<uint8_t>(d);
        a.Set(Key("lan", lan, 19, d), dest);
        a.Set(Key("lan", lan, 18, d), {static_cast<uint8_t>(d), 0x00, 0x03, 0x03});
    }
    a.Set(Key("lan", lan, 20, 0), {0x01, 0x00});  // VLAN ID 1, VLAN off
    a.Set(Key("lan", lan, 21, 0), {0x00});

    const unsigned ser = kDefaultSerialChannel;
    a.Set(Key("serial", ser, 3, 0), {0x04});
    a.Set(Key("serial", ser, 7, 0), {0x00, 0x0A});
    a.Set(Key("serial", ser, 29, 0), {0x27, 0x11});

    a.Set(Key("sol", lan, 1, 0), {0x01});
    a.Set(Key("sol", lan, 2, 0), {0x02});
    a.Set(Key("sol", lan, 3, 0), {0x0C, 0x60});
    a.Set(Key("sol", lan, 5, 0), {0x0A});
    a.Set(Key("sol", lan, 6, 0), {0x0A});

    a.Set("pef.caps", {0x51, 0x3F, static_cast<uint8_t>(kPefFilters)});
    for (unsigned f = 1; f <= kPefFilters; ++f) {
        Bytes e(21, 0);
        e[0] = static_cast<uint8_t>(f);
        e[1] = 0x80;  // enabled, software-configurable
        e[2] = 0x01;  // alert
        e[3] = 0x01;  // alert policy 1
        e[5] = e[6] = e[8] = e[9] = e[10] = e[11] = 0xFF;
        // The factory's alerting filters come first, one per sensor type
        // and severity; the rest are catch-all entries users do not see.
        if (f <= std::size(kFactoryPefFilters)) {
            const FactoryPefFilter& row = kFactoryPefFilters[f - 1];
            e[4] = row.severity;
            e[7] = row.sensorType;
            e[8] = 0x01;  // any sensor of the type
            e[9] = row.trigger;
            e[10] = row.offsets;
        }
        a.Set(Key("pef", 6, f), e);
    }
    for (unsigned p = 1; p <= kPefPolicies; ++p)
        a.Set(Key("pef", 9, p), {static_cast<uint8_t>(p), 0x18, 0x11, 0x00});

    for (unsigned u = 1; u <= kUserSlots; ++u) {
        a.Set(Key("user", u) + ".name", Bytes(16, 0));
        for (unsigned ch : {kDefaultLanChannel, kDefaultSerialChannel})
            a.Set(Key("user", u) + ".access." + std::to_string(ch), {0x0F});
    }
    a.Set("user.2.name", Padded("root", 16));
    a.Set("user.2.enabled", {0x01});
    // Root leaves the factory with a password, one no test knows: enabling
    // it is allowed, logging in needs `kivctl user 2 password P` first.
    Bytes factory(16, 0);
    if (RAND_bytes(factory.data(), static_cast<int>(factory.size())) != 1) factory.assign(16, 0x5A);
    a.Set("user.2.pw", PasswordDigest(false, factory));
    a.Set("user.2.access.1", {0x14});
    a.Set("user.2.access.2", {0x14});
    a.Set("user.2.payload.1", {0x02, 0x00, 0x00, 0x00});

    a.Set("session.max", {0x04});
    a.Set("session.active", {0x00});

    a.Set(Key("key", lan, 0), Bytes(20, 0));
    a.Set(Key("key", lan, 1), Bytes(20, 0));
    a.Set(Key("key", lan) + ".lock", {0x00});

    // Sensor 0x70: the Kiv's readiness sensor; byte 2 is the controller type.
    a.Set("sensor.112", {0x00, 0xC0, 0x81, 0x00});

    // FRU product info area: version 1, 2 x 8 bytes, language 0, manufacturer.
    a.Set("fru.0.product", {0x01, 0x02, 0x00, 0xC6, 'K', 'i', 'v', 's', 'i', 'm', 0xC1, 0x00,
                            0x00, 0x00, 0x00, 0x00});

    StringParam(a, 1, "1.0.0");
    StringParam(a, 2, "kivhost");
    StringParam(a, 4, "Linux");
    StringParam(a, 0xD1, "Simulated server");
    a.Set(Key("sysinfo", 0xC5, 0, 0), {0x07, 'S', 'I', 'M', '0', '0', '0', '1'});
    a.Set(Key("sysinfo", 0xF4, 0, 0), {0x01});

    a.Set("boot.5", {0x00, 0x00, 0x00, 0x00, 0x00});
    a.Set("boot.3", {0x00});

    // Sensor 0x74: redundancy, fully redundant. Parameter 0xFE: reserved,
    // capability, reserved, policy, reserved.
    a.Set("sensor.116", {0x00, 0x00, 0x01, 0x00});
    a.Set(Key("sysinfo", 0xFE, 0, 0), {0x00, 0x07, 0x00, 0x01, 0x00});
    // The server's network ports: flags, port index, MAC address.
    a.Set("oem.maclist", {0x00, 0x01, 0x02, 0x4b, 0x49, 0x56, 0x10, 0x01,
                          0x10, 0x02, 0x02, 0x4b, 0x49, 0x56, 0x10, 0x02});
    a.Set("oem.chassismac", {0x02, 0x4b, 0x49, 0x56, 0x20, 0x01});
    a.Set("oem.lom.0", {0x01});
    a.Set("oem.lom.1", {0x01});
    a.Set("oem.lom.2", {0x00});
    a.Set("oem.nicsel", {0x01});
    PowerDefaults(a);
}

// A record in wire form, built field by field (integers little-endian,
// texts as their length and bytes).
class Record {
public:
    Record& U8(uint8_t v) { return Put(v, 1); }
    Record& U16(uint16_t v) { return Put(v, 2); }
    Record& U32(uint32_t v) { return Put(v, 4); }
    Record& Text8(std::string_view text) {
        U8(static_cast<uint8_t>(text.size()));
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        return *this;
    }
    Record& Text16(std::string_view text) {
        U16(static_cast<uint16_t>(text.size()));
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        return *this;
    }
    Record& Zeros(size_t n) {
        bytes_.insert(bytes_.end(), n, 0);
        return *this;
    }
    Bytes bytes() const { return bytes_; }

private:
    Record& Put(uint32_t v, int width) {
        for (int i = 0; i < width; ++i) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    Bytes bytes_;
};

// The network groups: NIC on with IPv4, full duplex, 100 Mb/s,
// auto-negotiated, dedicated NIC; stock TCP/IP tuning; SNMP on with
// "public"; no DNS registration; active-backup teaming; IPv6 off with
// automatic configuration and no addresses; no IPv6 URL.
void NetworkGroupDefaults(Area& a) {
    a.Set(Key("group", 0x01, 0), Bytes(49, 0));
    a.Set(Key("group", 0x02, 0), {0x01, 0x01, 0x01, 0x02, 0x01, 0x01});
    Record tune;
    for (uint32_t v : {2u, 64u, 60u, 1500u, 64u, 60u, 0u, 6u, 0u}) tune.U32(v);
    a.Set(Key("group", 0x03, 0), tune.bytes());
    a.Set(Key("group", 0x05, 0), Record().U8(1).Text8("public").Text8("").bytes());
    a.Set(Key("group", 0x06, 0), Record().Zeros(10).Text8("KIV-SIM0001").U8(0).Text8("").bytes());
    a.Set(Key("group", 0x18, 0),
          Record().U8(1).U8(0).U32(1000).Text8("").U8(0).U32(0).U32(0).U32(100).U8(0).bytes());
    Record v6;
    v6.U8(0).Text8("::").Text8("::").U8(64).U8(1).Text8("::").Text8("::").U8(1).Text8("::").Text8("::").Zeros(16);
    for (int n = 3; n <= 15; ++n) v6.U8(0).Text8("::");
    a.Set(Key("group", 0x20, 0), v6.bytes());
    a.Set(Key("group", 0x23, 0), {0x00});
}

// The security group: no client range check (range 192.168.1.0/24 kept),
// IP blocking on after 5 failures within 60 seconds for 300 seconds; and
// the IPsec and IKE policy entries: all empty, with the IKE entries' stock
// lifetime of 28800 seconds.
void SecurityGroupDefaults(Area& a) {
    a.Set(Key("group", 0x13, 0),
          Record().U8(0).U8(192).U8(168).U8(1).U8(0).U8(255).U8(255).U8(255).U8(0).U8(1).U8(5).U32(60).U32(300).bytes());
    for (unsigned i = 1; i <= 16; ++i)
        a.Set(Key("group", 0x21, i),
              Record().Text8("").Text8("").U8(0).U16(0).U8(0).U16(0).U8(0).U16(0).U8(0).U8(0).U32(0).Text8("").U8(0).U32(0).bytes());
    for (unsigned i = 1; i <= 4; ++i)
        a.Set(Key("group", 0x22, i), Record().Text8("").Text8("").U8(0).U16(28800).U8(0).U8(0).U8(0).U8(0).U8(0).bytes());
}

// Directory logins: all off. Directory service with a 120 s timeout and
// the extended schema; LDAP on port 636 with the usual attributes, no
// bind password; empty role groups and user domains; smart-card logon off;
// every user's Kiv privilege word clear but root's (user 2, all rights);
// no open sessions.
void DirectoryDefaults(Area& a) {
    Record ad;
    ad.U8(0).U32(120).Text8("").Text8("").Text8("").U8(1).U8(0).U8(0).U8(0);
    for (int i = 0; i < 6; ++i) ad.Text8("");
    a.Set(Key("group", 0x07, 0), ad.U8(1).bytes());
    a.Set(Key("group", 0x2D, 0), Record().U8(0).U8(0).Text8("").U8(0).Text8("").bytes());
    a.Set(Key("group", 0x29, 0),
          Record().U8(0).Text16("").U16(636).Text8("").Text8("uid").Text8("member").U8(1).Text8("").Text8("")
              .Text16("").U8(1).bytes());
    for (unsigned g = 1; g <= 5; ++g) {
        a.Set(Key("group", 0x2A, g), Record().Text16("").U32(0).bytes());
        a.Set(Key("group", 0x1B, g), Record().Text8("").Text8("").U32(0).bytes());
    }
    for (unsigned d = 1; d <= 40; ++d) a.Set(Key("group", 0x24, d), Record().Text8("").bytes());
    a.Set(Key("group", 0x25, 0), {0x00, 0x00});
    for (unsigned u = 0; u <= 16; ++u) a.Set(Key("group", 0x04, u), Record().U32(u == 2 ? 0x1FF : 0).bytes());
    a.Set(Key("group", 0x17, 0), Bytes{});
}

// The subject of the next CSR: a 2048-bit key, every name empty.
void CertificateDefaults(Area& a) {
    a.Set(Key("group", 0x09, 0),
          Record().U32(2048).Text8("").Text8("").Text8("").Text8("").Text8("").Text8("").Text8("").bytes());
}

// The controller's own records: its description, firmware 1.50 with no
// TFTP update set up, UTC without daylight saving, a controller log of two
// start-up lines, an empty core dump, a trace log of one line, an empty
// POST result.
void ControllerDefaults(Area& a) {
    a.Set(Key("group", 0x0F, 0), Record()
                                     .Text8("KIV")
                                     .Text8("Integrated management controller")
                                     .Text8("6")
                                     .Text8("Kiv 5 management controller")
                                     .Text8("A00")
                                     .bytes());
    a.Set(Key("group", 0x10, 0),
          Record().Text8("1.50").Text8("08.06.25").U8(0).U32(0).Text8("").Text8("").Text8("0.0.0.0").bytes());
    a.Set(Key("group", 0x19, 0), Record().U32(0).U8(0).bytes());
    a.Set(Key("group", 0x15, 1), TextBytes("Jan  1 00:00:05 kiv kernel: 1970 Kiv controller started\n"
                                           "Jan  1 00:00:09 kiv sshd: 1970 Server listening on port 22\n"));
    a.Set(Key("group", 0x15, 2), {});
    a.Set(Key("group", 0x15, 3), TextBytes("Jan  1 00:00:05 kiv tracer: trace started\n"));
    a.Set(Key("group", 0xF0, 0), Bytes(251, 0));
}

// Console redirection on with 4 sessions on ports 5900 and 5901, encrypted,
// the last-crash screen kept, local server video on, the native plug-in,
// access privilege 0; no configuration or console lock; virtual media
// attached with one session on ports 3668 and 3670, no image, no boot once
// or floppy emulation; the network share off and empty.
void VirtualMediaDefaults(Area& a) {
    a.Set(Key("group", 0x0D, 0), Record().U8(1).U8(4).U8(0).U16(5900).U8(1).U8(1).U16(5901).U8(1).U8(0).U8(0).bytes());
    a.Set(Key("group", 0x1D, 0), {0x00, 0x00});
    a.Set(Key("group", 0x1E, 0), {0x00, 0x00});
    a.Set(Key("group", 0x0E, 0),
          Record().U8(1).U8(1).U8(0).U16(3668).U8(1).U16(3670).U8(0).Text8("").Text8("").U8(0).U8(0).U8(0).bytes());
    a.Set(Key("group", 0x27, 0), Record().U8(0).U8(0).Text8("").Text8("").Text16("").bytes());
}

// The extended-configuration groups as a Kiv leaves the factory, the same
// for both controller types (the programs show each type its own objects).
void ExtCfgDefaults(Area& a) {
    // Web server, telnet, SSH: enabled, sessions, active, idle timeout, ports.
    a.Set("group.12.0", Record().U8(1).U8(4).U8(0).U32(1800).U16(80).U16(443).bytes());
    a.Set("group.11.0", Record().U8(0).U8(4).U8(0).U32(1800).U16(23).U8(0).bytes());
    a.Set("group.10.0", Record().U8(1).U8(4).U8(0).U32(1800).U16(22).bytes());
    // Serial console: enabled, shell, redirection, idle timeout, baud rate,
    // no-auth, escape key "^\", history size, login command.
    a.Set("group.17.0",
          Record().U8(1).U8(2).U8(1).U32(300).U32(57600).U8(0).Text8("^\\").U32(8192).Text8("").bytes());
    // Miscellaneous: remote command line off, its sessions and idle
    // timeout, no SMTP server.
    a.Set("group.18.0", Record().U8(0).U32(0).U8(4).U32(1800).Text8("").Text8("").U8(0).bytes());
    // Remote syslog: off, port 514, no servers.
    a.Set("group.40.0", Record().U8(0).U16(514).Text16("").Text16("").Text16("").bytes());
    // E-mail alerts 1 to 4: off, no address, no message.
    for (unsigned i = 1; i <= 4; ++i) a.Set(Key("group", 8, i), Record().U8(0).Text8("").Text8("").bytes());
    NetworkGroupDefaults(a);
    SecurityGroupDefaults(a);
    DirectoryDefaults(a);
    CertificateDefaults(a);
    ControllerDefaults(a);
    VirtualMediaDefaults(a);
}

// The configuration objects the middleware keeps itself, answered by the
// firmware's command processor (stored as "cfg.GROUP.INDEX.OBJECT").
struct MwObject {
    const char* group;
    unsigned index;
    const char* object;
    const char* value;
};

constexpr MwObject kMwObjects[] = {
    {"cfgLogging", 0, "cfgLoggingSELOEMEventFilterEnable", "1"},
    {"cfgLogging", 0, "cfgLoggingSELCircularLogging", "1"},
    {"cfgKivSecurityData", 1, "cfgKivSecCsrKeySize", "2048"},
    {"cfgKivSecurityData", 1, "cfgKivSecCsrCommonName", ""},
    {"cfgKivSecurityData", 1, "cfgKivSecCsrOrganizationName", ""},
    {"cfgKivSecurityData", 1, "cfgKivSecCsrOrganizationUnit", ""},
    {"cfgKivSecurityData", 1, "cfgKivSecCsrLocalityName", ""},
    {"cfgKivSecurityData", 1, "cfgKivSecCsrStateName", ""},
    {"cfgKivSecurityData", 1, "cfgKivSecCsrCountryCode", ""},
    {"cfgKivSecurityData", 1, "cfgKivSecCsrEmailAddr", ""},
    // The controller's type and firmware version, read before certificate
    // installs and configuration loads.
    {"peltaInfo", 0, "peltaType", "11"},
    {"peltaInfo", 0, "peltaVersionInfo", "1.50"},
    // The PCIe power allocation of a modular server, in watts.
    {"cfgServerPower", 0, "cfgServerPowerPCIeAllocation", "0"},
};

void MiddlewareDefaults(Area& a) {
    a.Set("answers", {0x00});
    for (const MwObject& o : kMwObjects)
        a.SetText("cfg." + std::string(o.group) + "." + std::to_string(o.index) + "." + o.object, o.value);
}

// The older generations' objects every probe reads: controller type 3
// (TAMB 3), its name object and platform type 1.
void LegacyDefaults(Area& a) {
    a.SetText(Key("obj", 1, 2, 0), "3");
    a.SetText(Key("obj", 1, 6, 0), "name=TAMB 3");
    a.SetText(Key("obj", 17, 7, 0), "1");
}

}  // namespace

void FillDefaults(AreaId id, Area& area) {
    switch (id) {
        case AreaId::Ipmi: IpmiDefaults(area); break;
        case AreaId::Middleware: MiddlewareDefaults(area); break;
        case AreaId::ExtCfg: ExtCfgDefaults(area); break;
        case AreaId::Legacy: LegacyDefaults(area); break;
        default: break;
    }
}

}  // namespace kivsim::kiv
