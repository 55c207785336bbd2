// Service records: web server, telnet, SSH, serial shell, remote syslog,
// e-mail alerts and the miscellaneous group, each read through its cache and
// written with a field mask.
#include "kivext_extcfg.h"

namespace {

using F = KivExtFieldDef;

// The cache of a group with one record.
#define KIVEXT_CACHE(member)                                                                  \
    [](KivExtPrivateData& e, uint8_t) { return &e.member.valid; },                            \
        [](KivExtPrivateData& e, uint8_t) { return reinterpret_cast<uint8_t*>(&e.member.record); }

// These three groups have no field table, hence nullptr and 0; the struct size is all that
// describes their record. A change to the struct therefore changes the record itself.
const KivExtGroupDef kWebServer{0x0C, 0, 0, sizeof(KivWebServerCfg), nullptr, 0, KIVEXT_CACHE(webServer)};
const KivExtGroupDef kTelnet{0x0B, 0, 0, sizeof(KivTelnetCfg), nullptr, 0, KIVEXT_CACHE(telnet)};
const KivExtGroupDef kSsh{0x0A, 0, 0, sizeof(KivSshCfg), nullptr, 0, KIVEXT_CACHE(ssh)};

// Rows carry a kind and a number but no name or offset, so only their position ties them to a
// field. A row added, dropped or moved changes the meaning of those behind it.
const F kSerialShellFields[] = {{F::U8, 0},  {F::U8, 0},      {F::U8, 0},  {F::U32, 0},     {F::U32, 0},
                                {F::U8, 0},  {F::TEXT8, 32},  {F::U32, 0}, {F::TEXT8, 129}};
// The 9 is the number of rows above and is kept by hand; a new row needs it raised too. The same
// holds for the counts of the other groups with a table.
const KivExtGroupDef kSerialShell{0x11, 0, 0, sizeof(KivSerialShell), kSerialShellFields, 9, KIVEXT_CACHE(serialShell)};

// The three long texts use TEXT16, while the other tables use TEXT8 for texts of up to 256.
const F kSysLogFields[] = {{F::U8, 0}, {F::U16, 0}, {F::TEXT16, 512}, {F::TEXT16, 512}, {F::TEXT16, 512}};
const KivExtGroupDef kSysLog{0x28, 0, 0, sizeof(KivRemoteSysLogGroup), kSysLogFields, 5, KIVEXT_CACHE(remoteSysLog)};

const F kMiscFields[] = {{F::U8, 0},      {F::U32, 0},      {F::U8, 0}, {F::U32, 0},
                         {F::TEXT8, 256}, {F::TEXT8, 256},  {F::U8, 0}};
// Seven rows, spread over two lines of four and three.
const KivExtGroupDef kMisc{0x12, 0, 0, sizeof(KivMisc), kMiscFields, 7, KIVEXT_CACHE(misc)};

const F kEmailFields[] = {{F::U8, 0}, {F::TEXT8, 64}, {F::TEXT8, 32}};
// The only group here with several records, so it spells out its cache functions: each alert has
// its own valid flag and record, chosen by index, where KIVEXT_CACHE ignores the index.
const KivExtGroupDef kEmailAlert{0x08, 1, kKivEmailAlerts, sizeof(KivEmailAlertCfg), kEmailFields, 3,
                                 [](KivExtPrivateData& e, uint8_t i) { return &e.emailAlertValid[i]; },
                                 [](KivExtPrivateData& e, uint8_t i) {
                                     // The cached record is handed out as raw bytes, so the group
                                     // code can fill it without knowing its type.
                                     return reinterpret_cast<uint8_t*>(&e.emailAlert[i]);
                                 }};
#undef KIVEXT_CACHE

}  // namespace

extern "C" {

// The ports are traced only after a successful read, because `out` cannot be relied on to hold a
// record before that. The read's code is returned unchanged either way.
uint32_t getKivWebServerCfg(KivIpmi* t, KivWebServerCfg* out) {
    uint32_t rc = KivExtGroupRead(t, "getKivWebServerCfg", kWebServer, 0, out);
    if (rc == KIVIPMI_SUCCESS)
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: HTTP port: %u, HTTPS port: %u\n", TRACE_FILE, __LINE__,
                        out->httpPort, out->httpsPort);
    return rc;
}
// The mask goes through unaltered, so the caller decides which fields of the record count.
uint32_t setKivWebServerCfg(KivIpmi* t, uint16_t mask, const KivWebServerCfg* record) {
    return KivExtGroupWrite(t, "setKivWebServerCfg", kWebServer, 0, mask, record);
}

// Follows the web server getter: read first, then trace the port if the read succeeded.
uint32_t getKivTelnetCfg(KivIpmi* t, KivTelnetCfg* out) {
    uint32_t rc = KivExtGroupRead(t, "getKivTelnetCfg", kTelnet, 0, out);
    if (rc == KIVIPMI_SUCCESS)
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Telnet port: %u\n", TRACE_FILE, __LINE__, out->port);
    return rc;
}
uint32_t setKivTelnetCfg(KivIpmi* t, uint16_t mask, const KivTelnetCfg* record) {
    return KivExtGroupWrite(t, "setKivTelnetCfg", kTelnet, 0, mask, record);
}

uint32_t getKivSshCfg(KivIpmi* t, KivSshCfg* out) { return KivExtGroupRead(t, "getKivSshCfg", kSsh, 0, out); }
uint32_t setKivSshCfg(KivIpmi* t, uint16_t mask, const KivSshCfg* record) {
    return KivExtGroupWrite(t, "setKivSshCfg", kSsh, 0, mask, record);
}

uint32_t getKivSerialShell(KivIpmi* t, KivSerialShell* out) {
    return KivExtGroupRead(t, "getKivSerialShell", kSerialShell, 0, out);
}
uint32_t setKivSerialShell(KivIpmi* t, uint16_t mask, const KivSerialShell* record) {
    return KivExtGroupWrite(t, "setKivSerialShell", kSerialShell, 0, mask, record);
}

uint32_t getKivRemoteSysLogGroup(KivIpmi* t, KivRemoteSysLogGroup* out) {
    return KivExtGroupRead(t, "getKivRemoteSysLogGroup", kSysLog, 0, out);
}
uint32_t setKivRemoteSysLogGroup(KivIpmi* t, uint16_t mask, const KivRemoteSysLogGroup* record) {
    return KivExtGroupWrite(t, "setKivRemoteSysLogGroup", kSysLog, 0, mask, record);
}

// The alert number is passed on as the record index, where the single-record groups pass 0. It is
// not checked here.
uint32_t getKivEmailAlertCfg(KivIpmi* t, uint8_t alert, KivEmailAlertCfg* out) {
    return KivExtGroupRead(t, "getKivEmailAlertCfg", kEmailAlert, alert, out);
}
// Takes the same alert number as the getter, so a read and a write with equal numbers concern the
// same cached record.
uint32_t setKivEmailAlertCfg(KivIpmi* t, uint8_t alert, uint16_t mask, const KivEmailAlertCfg* record) {
    return KivExtGroupWrite(t, "setKivEmailAlertCfg", kEmailAlert, alert, mask, record);
}

uint32_t getKivMisc(KivIpmi* t, KivMisc* out) { return KivExtGroupRead(t, "getKivMisc", kMisc, 0, out); }
uint32_t setKivMisc(KivIpmi* t, uint16_t mask, const KivMisc* record) {
    return KivExtGroupWrite(t, "setKivMisc", kMisc, 0, mask, record);
}

}  // extern "C"
