/*
 * Describes each extended-configuration record as an ordered list of typed fields and answers
 * lookups over that description. Several builders each return part of the table, and Groups()
 * joins them once into a static vector. FindGroup hands out pointers into that vector, so it has
 * to stay unchanged once built. FindWriteLayout substitutes another layout for the one token whose
 * write payload has a different shape, and FieldMaskBit gives the mask bit that selects a field. A
 * field's position sets both its place on the wire and, by default, its mask bit, so inserting or
 * reordering fields changes both.
 */
#include "extcfg_tables.hpp"

#include <string>

namespace kivsim::kiv {

namespace {

using F = ExtField;

// Token 0x20 as the Kiv replies: after DNS server 2 a block of 16 bytes
// (reserved, the prefix lengths of extended address 2 and of the link-local
// address, reserved), then extended addresses 3 to 15, each its prefix
// length and its text. Only the first ten fields are writable.
std::vector<ExtField> IPv6AddressFields() {
    // The values after the kind fill size, secret and readOnly in that order, so "40, false, true"
    // means a capacity of 40, not secret, read-only. These eleven fields take positions 0 to 10;
    // linkLocal and ext2, at 5 and 6, are read-only and sit between writable ones.
    std::vector<ExtField> f = {
        {"enabled", F::U8},         {"address", F::Text8, 40}, {"gateway", F::Text8, 40},
        {"prefixLen", F::U8},       {"autoConfig", F::U8},     {"linkLocal", F::Text8, 40, false, true},
        {"ext2", F::Text8, 40, false, true}, {"autoDns", F::U8}, {"dns1", F::Text8, 40},
        {"dns2", F::Text8, 40},     {"block", F::Raw, 16, false, true},
    };
    static const char* const kNames[] = {"3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15"};
    // ExtField::name is a bare pointer, so the generated names need storage that outlives this
    // call. Fixed static arrays also keep the strings from moving, which would invalidate the
    // pointers of short ones. Each string is assigned before its c_str() is taken and must not be
    // assigned again while the table is in use.
    static std::string prefixNames[13], addressNames[13];
    // Each pass appends a prefix length and then its address. Pass 0 puts ext3Prefix and ext3 at
    // positions 11 and 12, and pass 12 puts ext15Prefix and ext15 at 35 and 36, which makes 37
    // fields. From position 16 on, a field has no mask bit.
    for (size_t i = 0; i < 13; ++i) {
        prefixNames[i] = std::string("ext") + kNames[i] + "Prefix";
        addressNames[i] = std::string("ext") + kNames[i];
        f.push_back({prefixNames[i].c_str(), F::U8, 0, false, true});
        f.push_back({addressNames[i].c_str(), F::Text8, 40, false, true});
    }
    return f;
}

// An entry gives the token, the name, the lowest and highest index, the fields in wire order and,
// for kivinfo, a closing flag that makes the whole group read-only. The field names also serve as
// keys: the firmware command objects find their field by exact name, so renaming "httpPort" here
// would leave cfgKivTuneHttpPort without a field to read or write.
std::vector<ExtGroup> BuildGroups() {
    // Fields follow each other without padding. The ssh record is 1+1+1+4+2 = 9 bytes, with
    // idleTimeout at offset 3 and port at offset 7. Their mask bits are 3 and 4, so a write of
    // just these two carries the mask 0x0018.
    return {
        {0x0A, "ssh", 0, 0,
         {{"enabled", F::U8}, {"maxSessions", F::U8}, {"activeSessions", F::U8, 0, false, true},
          {"idleTimeout", F::U32}, {"port", F::U16}}},
        {0x0B, "telnet", 0, 0,
         {{"enabled", F::U8}, {"maxSessions", F::U8}, {"activeSessions", F::U8, 0, false, true},
          {"idleTimeout", F::U32}, {"port", F::U16}, {"7fBackspaceEnabled", F::U8}}},
        {0x0C, "webserver", 0, 0,
         {{"enabled", F::U8}, {"maxSessions", F::U8}, {"activeSessions", F::U8, 0, false, true},
          {"idleTimeout", F::U32}, {"httpPort", F::U16}, {"httpsPort", F::U16}}},
        {0x11, "serialshell", 0, 0,
         {{"enabled", F::U8}, {"shellType", F::U8}, {"redirectionEnabled", F::U8},
          {"idleTimeout", F::U32}, {"baudRate", F::U32}, {"authDisabled", F::U8},
          {"escapeKey", F::Text8, 32}, {"historySize", F::U32}, {"loginCommand", F::Text8, 129}}},
        {0x28, "remotesyslog", 0, 0,
         {{"enabled", F::U8}, {"port", F::U16}, {"server1", F::Text16, 512},
          {"server2", F::Text16, 512}, {"server3", F::Text16, 512}}},
        {0x08, "emailalert", 1, 4,
         {{"enabled", F::U8}, {"address", F::Text8, 64}, {"message", F::Text8, 32}}},
        {0x12, "misc", 0, 0,
         {{"cliEnabled", F::U8}, {"setting", F::U32}, {"cliMaxSessions", F::U8},
          {"cliIdleTimeout", F::U32}, {"smtpServer", F::Text8, 256}, {"text2", F::Text8, 256},
          {"LCdriveEnable", F::U8}}},
        // Network groups.
        {0x01, "ipv6settings", 0, 0, {{"block", F::Raw, 49}}},
        {0x02, "niclink", 0, 0,
         {{"fullDuplex", F::U8}, {"autoNegotiation", F::U8}, {"speed100", F::U8}, {"mode", F::U8},
          {"nicEnabled", F::U8}, {"ipv4Enabled", F::U8}}},
        {0x03, "lantuning", 0, 0,
         {{"tcpRetransmitMin", F::U32}, {"tcpRetransmitMax", F::U32}, {"tcpMsl", F::U32}, {"mtu", F::U32},
          {"ipTtl", F::U32}, {"reassTtl", F::U32}, {"srttBase", F::U32}, {"srttDefault", F::U32},
          {"ipSubnetsLocal", F::U32}}},
        {0x05, "snmp", 0, 0,
         {{"enabled", F::U8}, {"community", F::Text8, 32}, {"setCommunity", F::Text8, 32}}},
        {0x06, "dns", 0, 0,
         {{"dhcpEnabled", F::U8}, {"server1", F::Raw, 4}, {"server2", F::Raw, 4}, {"registerEnabled", F::U8},
          {"kivName", F::Text8, 64}, {"domainNameDhcp", F::U8}, {"domainName", F::Text8, 256}}},
        {0x18, "teaming", 0, 0,
         {{"mode", F::U8}, {"pollMode", F::U8}, {"arpInterval", F::U32}, {"arpTarget", F::Text8, 256},
          {"lacpRate", F::U8}, {"downDelay", F::U32}, {"upDelay", F::U32}, {"miiMon", F::U32},
          {"primary", F::U8}}},
        {0x20, "ipv6addresses", 0, 0, IPv6AddressFields()},
        {0x23, "ipv6url", 0, 0, {{"url", F::Text8, 81}}},
        // Controller records and actions.
        {0x0F, "kivinfo", 0, 0,
         {{"name", F::Text8, 32}, {"description", F::Text8, 256}, {"type", F::Text8, 10},
          {"productInfo", F::Text8, 64}, {"hardwareVersion", F::Text8, 10}},
         true},
        {0x10, "fwupdate", 0, 0,
         {{"version", F::Text8, 17}, {"build", F::Text8, 32}, {"tftpEnabled", F::U8}, {"setting", F::U32},
          {"tftpPath", F::Text8, 256}, {"lastUpdate", F::Text8, 32}, {"tftpAddress", F::Text8, 40}}},
        {0x19, "timezone", 0, 0, {{"offset", F::U32}, {"daylightOffset", F::U8}}},
        {0x14, "actions", 0, 4, {{"code", F::U8}}},
    };
}

// The security group (token 0x13, a fixed record of 19 bytes) and the IPsec
// and IKE policy entries (tokens 0x21 and 0x22, the entry as the index).
std::vector<ExtGroup> SecurityGroups() {
    // The security fields add up as 1+4+4+1+1+4+4 = 19 bytes, so changing a width there breaks the
    // fixed record size. The ipsec entry has 14 fields and uses mask bits 0 to 13; a 17th field
    // would need an explicit bit to be selectable.
    return {
        {0x13, "security", 0, 0,
         {{"ipRangeEnabled", F::U8}, {"ipRangeAddress", F::Raw, 4}, {"ipRangeMask", F::Raw, 4},
          {"ipBlockEnabled", F::U8}, {"ipBlockFailCount", F::U8}, {"ipBlockFailWindow", F::U32},
          {"ipBlockPenaltyTime", F::U32}}},
        {0x21, "ipsec", 1, 16,
         {{"filterPolicyName", F::Text8, 20}, {"remoteAddress", F::Text8, 40}, {"remotePrefix", F::U8},
          {"protocol", F::U16}, {"protocolDirection", F::U8}, {"localPort", F::U16},
          {"localPortDirection", F::U8}, {"remotePort", F::U16}, {"remotePortDirection", F::U8},
          {"transformGroup", F::U8}, {"transformGroupSetting", F::U32}, {"tunnelAddress", F::Text8, 40},
          {"tunnelTransformGroup", F::U8}, {"tunnelTransformGroupSetting", F::U32}}},
        {0x22, "ike", 1, 4,
         {{"filterPolicyName", F::Text8, 20}, {"remoteAddress", F::Text8, 40}, {"remotePrefix", F::U8},
          {"saLifetime", F::U16}, {"pfsMode", F::U8}, {"dhGroup", F::U8}, {"authentication", F::U8},
          {"encryption", F::U8}, {"hash", F::U8}}},
    };
}

// The directory-login groups, the users' Kiv privilege word and the session
// list (kept whole: its entries vary in length).
std::vector<ExtGroup> DirectoryGroups() {
    // The directory group has exactly 16 fields and so reaches the last bit of the mask. The two
    // pad bytes hold positions 6 and 7 but no bit selects them; removing them would shift dc1 from
    // bit 9 to bit 7 and move the fields after it likewise. In the ldap group bindPassword is
    // marked secret but not digest, so it is masked in the log without being marked for keeping as
    // a digest.
    return {
        {0x07, "directory", 0, 0,
         {{"enabled", F::U8}, {"timeout", F::U32}, {"reserved", F::Text8, 256}, {"kivDomain", F::Text8, 256},
          {"kivName", F::Text8, 256}, {"type", F::U8, 0, false, false, 5},
          {"pad1", F::U8, 0, false, false, F::kNoMask}, {"pad2", F::U8, 0, false, false, F::kNoMask},
          {"sso", F::U8, 0, false, false, 8}, {"dc1", F::Text8, 256}, {"dc2", F::Text8, 256},
          {"dc3", F::Text8, 256}, {"gc1", F::Text8, 256}, {"gc2", F::Text8, 256}, {"gc3", F::Text8, 256},
          {"certValid", F::U8}}},
        {0x2D, "directorylookup", 0, 0,
         {{"lookUpEnabled", F::U8}, {"lookUpUserDomain", F::U8}, {"lookUpDomain", F::Text8, 256},
          {"globalLookUpEnabled", F::U8}, {"rootDomain", F::Text8, 256}}},
        {0x29, "ldap", 0, 0,
         {{"enabled", F::U8}, {"server", F::Text16, 1025}, {"port", F::U16}, {"baseDN", F::Text8, 256},
          {"userAttribute", F::Text8, 256}, {"groupAttribute", F::Text8, 256}, {"groupAttrIsDN", F::U8},
          {"bindDN", F::Text8, 256}, {"bindPassword", F::Text8, 256, true}, {"searchFilter", F::Text16, 1025},
          {"certValidation", F::U8}}},
        {0x2A, "ldaprolegroup", 1, 5, {{"dn", F::Text16, 1025}, {"privilege", F::U32}}},
        {0x1B, "rolegroup", 1, 5, {{"name", F::Text8, 256}, {"domain", F::Text8, 256}, {"privilege", F::U32}}},
        {0x24, "userdomain", 1, 40, {{"name", F::Text8, 256}}},
        {0x25, "smartcard", 0, 0, {{"logon", F::U8}, {"crl", F::U8}}},
        {0x04, "userprivilege", 0, 16, {{"privilege", F::U32}}},
    };
}

// The subject of the next CSR and the users' SSH public keys.
std::vector<ExtGroup> CertificateGroups() {
    // In pkssh the key number is field 0, so key1 to key4 are selected by bits 1 to 4; a mask of
    // 0x0002 means key1 alone.
    return {
        {0x09, "sslcfg", 0, 0,
         {{"keySize", F::U32}, {"commonName", F::Text8, 256}, {"orgName", F::Text8, 256}, {"orgUnit", F::Text8, 256},
          {"locality", F::Text8, 256}, {"stateName", F::Text8, 256}, {"countryCode", F::Text8, 4},
          {"email", F::Text8, 256}}},
        {0x2B, "pkssh", 2, 16,
         {{"keyNumber", F::U8}, {"key1", F::Text16, 1025}, {"key2", F::Text16, 1025}, {"key3", F::Text16, 1025},
          {"key4", F::Text16, 1025}}},
    };
}

// Console redirection (0x0D), configuration and console disable (0x1D,
// 0x1E, both bytes of the record), virtual media (0x0E: its last byte is
// selected by 0x1000) and the virtual-media share (0x27: its password kept
// as a digest, masked in the request log).
std::vector<ExtGroup> VirtualMediaGroups() {
    // In virtualmedia setting2 stands at position 11 and would default to 0x0800, which is why it
    // names bit 12 itself. The password of vmshare spells out kFieldIndex just to reach the digest
    // flag behind it, and so keeps its default bit 3.
    return {
        {0x0D, "consred", 0, 0,
         {{"enabled", F::U8}, {"maxSessions", F::U8}, {"activeSessions", F::U8, 0, false, true}, {"kmPort", F::U16},
          {"encryptionEnabled", F::U8}, {"asrEnabled", F::U8}, {"videoPort", F::U16}, {"localServerVideo", F::U8},
          {"ieUsesJava", F::U8}, {"accessPrivilege", F::U8}}},
        {0x1D, "cfgdisable", 0, 0, {{"postConfigDisable", F::U8}, {"localConfigDisable", F::U8}}},
        {0x1E, "consoledisable", 0, 0, {{"localConsoleDisable", F::U8}, {"postConsoleDisable", F::U8}}},
        {0x0E, "virtualmedia", 0, 0,
         {{"attached", F::U8}, {"maxSessions", F::U8}, {"activeSessions", F::U8, 0, false, true}, {"port", F::U16},
          {"setting1", F::U8}, {"sslPort", F::U16}, {"imageType", F::U8}, {"imagePath", F::Text8, 256},
          {"imageFileName", F::Text8, 256}, {"bootOnce", F::U8}, {"floppyEmulation", F::U8},
          {"setting2", F::U8, 0, false, false, 12}}},
        {0x27, "vmshare", 0, 0,
         {{"enabled", F::U8}, {"setting", F::U8}, {"userName", F::Text8, 255},
          {"password", F::Text8, 255, true, false, F::kFieldIndex, true}, {"shareName", F::Text16, 512}}},
    };
}

}  // namespace

const std::vector<ExtGroup>& Groups() {
    // The lambda runs once, on the first call, and the language makes that initialisation safe
    // between threads. Callers share this one vector by reference, so pointers from FindGroup stay
    // valid for as long as it does.
    static const std::vector<ExtGroup> groups = [] {
        std::vector<ExtGroup> all = BuildGroups();
        // The loop keeps the returned temporary vector alive until it ends, so its groups can be
        // moved out, field lists included, instead of being copied.
        for (ExtGroup& g : SecurityGroups()) all.push_back(std::move(g));
        for (ExtGroup& g : DirectoryGroups()) all.push_back(std::move(g));
        for (ExtGroup& g : CertificateGroups()) all.push_back(std::move(g));
        for (ExtGroup& g : VirtualMediaGroups()) all.push_back(std::move(g));
        return all;
    }();
    return groups;
}

// Gives the mask bit for field k, or -1 when no bit selects it. In virtualmedia k = 11 gives 12
// and k = 10 gives 10; in directory k = 6, a pad byte, gives -1. The caller must pass a k below
// the number of fields, since it is not checked.
int FieldMaskBit(const ExtGroup& g, size_t k) {
    const int bit = g.fields[k].maskBit;
    if (bit == ExtField::kNoMask) return -1;
    // The frame's mask is 16 bits wide, so a field from position 16 on has no default bit. Without
    // this limit a caller shifting by k would go past the mask.
    if (bit == ExtField::kFieldIndex) return k < 16 ? static_cast<int>(k) : -1;
    return bit;
}

// The result points to static data, or is null when FindGroup does not know the token. The special
// layout has the same eleven positions as the start of the reply layout, so a mask bit means the
// same field in both; its last item is 6 bytes where the reply has a block of 16.
const ExtGroup* FindWriteLayout(unsigned token) {
    // Token 0x20's request: the writable fields, zero bytes in place of the
    // two read-only lengths, six zero bytes at the end. Item k stands for
    // field k of the reply layout.
    static const ExtGroup ipv6Write{0x20, "ipv6addresses-write", 0, 0,
                                    {{"enabled", F::U8}, {"address", F::Text8, 40}, {"gateway", F::Text8, 40},
                                     {"prefixLen", F::U8}, {"autoConfig", F::U8}, {"linkLocalLen", F::U8},
                                     {"ext2Len", F::U8}, {"autoDns", F::U8}, {"dns1", F::Text8, 40},
                                     {"dns2", F::Text8, 40}, {"zeros", F::Raw, 6}}};
    return token == 0x20 ? &ipv6Write : FindGroup(token);
}

// Returns the first group with this token, or null for an unknown one. Tokens are distinct across
// the builders, and a new entry must keep that so, or the later one could not be found. The index
// range of the group is left to the caller.
const ExtGroup* FindGroup(unsigned token) {
    for (const ExtGroup& g : Groups())
        if (g.token == token) return &g;
    return nullptr;
}

}  // namespace kivsim::kiv
