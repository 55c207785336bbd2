// The accessors of the web server, SM-CLP, telnet, SSH, serial console,
// IPMI serial, command-line service, SMTP and the middleware text objects,
// through a fake controller interface table that records what reaches it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "csrdata.h"
#include "ipmi_serial.h"
#include "kivext.h"
#include "korvexcli.h"
#include "sellogging.h"
#include "serialcon.h"
#include "smclp.h"
#include "system.h"
#include "smtp.h"
#include "ssh.h"
#include "telnet.h"
#include "tracelog.h"
#include "util.h"
#include "webserv.h"

namespace {

// What the fake slots hold and saw.
struct FakeKiv {
    // The group getters answer from these five records. A group write is only logged and not
    // stored back here, so a set never changes what a later get returns.
    KivWebServerCfg web{};
    KivTelnetCfg telnet{};
    KivSshCfg ssh{};
    KivSerialShell shell{};
    KivMisc misc{};
    uint32_t status = 0;                       // answer of every group and typed slot
    std::vector<uint16_t> masks;               // of every group write
    std::vector<std::vector<uint8_t>> writes;  // the record bytes of every group write
    // Counts the group getters only; the serial getters, the chassis status and the command slot
    // leave it alone.
    int reads = 0;
    // IPMI serial: the word a getter delivers, the values the setters sent.
    uint32_t word = 0;
    // One pair for each serial setter call: the name given to SERIAL_FAKES and the value widened
    // to 32 bits.
    std::vector<std::pair<std::string, uint32_t>> sent;
    // Middleware.
    std::string reply;
    std::vector<std::string> commands;
};
// The slots take plain function pointers, which cannot carry a test object, so all the fakes share
// this one global.
FakeKiv g_kiv;

// Delivers the record even when status says failure. An accessor that ignored the status would
// then return plausible data, and the test would notice.
template <typename R>
uint32_t Read(const R& held, R* out)
{
    ++g_kiv.reads;
    *out = held;
    return g_kiv.status;
}

// Keeps the raw bytes and not the typed record, so a test can check where a field sits and that
// the rest of the record is zero.
template <typename R>
uint32_t Write(uint16_t mask, const R* record)
{
    g_kiv.masks.push_back(mask);
    const auto* bytes = reinterpret_cast<const uint8_t*>(record);
    g_kiv.writes.emplace_back(bytes, bytes + sizeof(R));
    return g_kiv.status;
}

// Builds a getter and a setter with the signature of the slot, named after the record type:
// KivSshCfg gives FakeGetKivSshCfg and FakeSetKivSshCfg.
#define GROUP_FAKES(Record, member)                                                            \
    uint32_t FakeGet##Record(KivIpmi*, Record* out) { return Read(g_kiv.member, out); }        \
    uint32_t FakeSet##Record(KivIpmi*, uint16_t mask, const Record* r) { return Write(mask, r); }
GROUP_FAKES(KivWebServerCfg, web)
GROUP_FAKES(KivTelnetCfg, telnet)
GROUP_FAKES(KivSshCfg, ssh)
GROUP_FAKES(KivSerialShell, shell)
GROUP_FAKES(KivMisc, misc)

#define SERIAL_FAKES(name, type)                                                    \
    uint32_t FakeGet_##name(KivIpmi*, uint32_t* w) { *w = g_kiv.word; return g_kiv.status; } \
    uint32_t FakeSet_##name(KivIpmi*, type v)                                       \
    {                                                                               \
        g_kiv.sent.emplace_back(#name, static_cast<uint32_t>(v));                   \
        return g_kiv.status;                                                        \
    }
SERIAL_FAKES(ConnectMode, uint8_t)
SERIAL_FAKES(BaudRate, uint32_t)
SERIAL_FAKES(FlowCtrl, uint8_t)
SERIAL_FAKES(ChanPrivLimit, int32_t)
SERIAL_FAKES(LineEdit, int32_t)
SERIAL_FAKES(NewLineSeq, uint32_t)
SERIAL_FAKES(InputNewLineSeq, uint8_t)

uint32_t FakeGetChassisStatus(KivIpmi*, uint8_t* data4)
{
    // Only the first byte carries data, the low eight bits of word; the other three are zero.
    memset(data4, 0, 4);
    data4[0] = static_cast<uint8_t>(g_kiv.word);
    return g_kiv.status;
}
uint32_t FakeProcessCmd(KivIpmi*, const char* command, char* reply, uint32_t size)
{
    g_kiv.commands.push_back(command);
    // For the short replies used here strncpy also zero-fills the rest up to size - 1, which ends
    // the text.
    strncpy(reply, g_kiv.reply.c_str(), size - 1);
    return g_kiv.status;
}

// Puts a function of any signature into the common slot type. The cast removes the compiler's
// check, so a fake must match exactly the signature through which its slot is called.
template <typename F>
void Fill(KivIpmi& table, uint32_t slot, F* fn)
{
    table.slot[slot].op = reinterpret_cast<KivIpmiSlotFn>(fn);
}

class Accessors : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_kiv = FakeKiv{};
        // Slots not filled below stay null, the same state as a slot the controller layer never
        // set.
        memset(&table, 0, sizeof table);
        Fill(table, KIVIPMI_SLOT_getKivWebServerCfg, FakeGetKivWebServerCfg);
        Fill(table, KIVIPMI_SLOT_setKivWebServerCfg, FakeSetKivWebServerCfg);
        Fill(table, KIVIPMI_SLOT_getKivTelnetCfg, FakeGetKivTelnetCfg);
        Fill(table, KIVIPMI_SLOT_setKivTelnetCfg, FakeSetKivTelnetCfg);
        Fill(table, KIVIPMI_SLOT_getKivSshCfg, FakeGetKivSshCfg);
        Fill(table, KIVIPMI_SLOT_setKivSshCfg, FakeSetKivSshCfg);
        Fill(table, KIVIPMI_SLOT_getKivSerialShell, FakeGetKivSerialShell);
        Fill(table, KIVIPMI_SLOT_setKivSerialShell, FakeSetKivSerialShell);
        Fill(table, KIVIPMI_SLOT_getKivMisc, FakeGetKivMisc);
        Fill(table, KIVIPMI_SLOT_setKivMisc, FakeSetKivMisc);
        Fill(table, KIVIPMI_SLOT_getSerialConnectMode, FakeGet_ConnectMode);
        Fill(table, KIVIPMI_SLOT_setSerialConnectMode, FakeSet_ConnectMode);
        Fill(table, KIVIPMI_SLOT_getSerialBaudRate, FakeGet_BaudRate);
        Fill(table, KIVIPMI_SLOT_setSerialBaudRate, FakeSet_BaudRate);
        Fill(table, KIVIPMI_SLOT_getSerialFlowCtrl, FakeGet_FlowCtrl);
        Fill(table, KIVIPMI_SLOT_setSerialFlowCtrl, FakeSet_FlowCtrl);
        Fill(table, KIVIPMI_SLOT_getSerialChanPrivLimit, FakeGet_ChanPrivLimit);
        Fill(table, KIVIPMI_SLOT_setSerialChanPrivLimit, FakeSet_ChanPrivLimit);
        Fill(table, KIVIPMI_SLOT_getSerialLineEditState, FakeGet_LineEdit);
        Fill(table, KIVIPMI_SLOT_setSerialLineEditState, FakeSet_LineEdit);
        Fill(table, KIVIPMI_SLOT_getSerialNewLineSeq, FakeGet_NewLineSeq);
        Fill(table, KIVIPMI_SLOT_setSerialNewLineSeq, FakeSet_NewLineSeq);
        Fill(table, KIVIPMI_SLOT_getSerialInputNewLineSeq, FakeGet_InputNewLineSeq);
        Fill(table, KIVIPMI_SLOT_setSerialInputNewLineSeq, FakeSet_InputNewLineSeq);
        Fill(table, KIVIPMI_SLOT_KcsPtKivProcessCmd, FakeProcessCmd);
        Fill(table, KIVIPMI_SLOT_getChassisStatus, FakeGetChassisStatus);
        // The accessors reach the controller through this global pointer. It points into the test
        // object, so TearDown has to clear it before that object is destroyed.
        g_pKivIpmi = &table;
        TraceLogResetSettings();
    }
    void TearDown() override
    {
        g_pKivIpmi = nullptr;
        TraceLogResetSettings();
    }

    // The one write's record bytes, and that it carried exactly this mask.
    std::vector<uint8_t> OnlyWrite(uint16_t mask)
    {
        // Comparing the whole list also catches a second write. A failed EXPECT does not stop the
        // function, so the empty case is handled before back() is called. A test that checks
        // several writes must reset g_kiv between them.
        EXPECT_EQ(g_kiv.masks, std::vector<uint16_t>{mask});
        return g_kiv.writes.empty() ? std::vector<uint8_t>{} : g_kiv.writes.back();
    }

    KivIpmi table;
};

// Calls a getter and turns its buffer into a string. The size is only what the getter is told; the
// buffer itself has 300 bytes, and the # filling keeps old zeros from passing for a terminator. A
// failure gives an empty string, so a test that must tell it from an empty value asks for the
// status.
std::string Get(SyscoreStatus (*getter)(char*, uint16_t), uint16_t size = 64, SyscoreStatus* status = nullptr)
{
    char out[300];
    memset(out, '#', sizeof out);
    SyscoreStatus s = getter(out, size);
    if (status != nullptr) {
        *status = s;
    }
    return s == 0 ? std::string(out) : std::string();
}

// The range is half open: 7, 9 leaves out bytes 7 and 8.
bool AllZeroExcept(const std::vector<uint8_t>& bytes, size_t from, size_t to)
{
    for (size_t i = 0; i < bytes.size(); ++i) {
        if ((i < from || i >= to) && bytes[i] != 0) {
            return false;
        }
    }
    return true;
}

TEST_F(Accessors, WebServerFieldsAndLimits)
{
    // The six values all differ, so a getter that picked a neighbouring field would return a wrong
    // number.
    g_kiv.web = {1, 4, 2, 1800, 80, 443};
    EXPECT_EQ(Get(WebserverEnabled), "1");
    EXPECT_EQ(Get(WebserverGetMaxConnections), "4");
    EXPECT_EQ(Get(WebserverGetActiveConnections), "2");
    EXPECT_EQ(Get(WebserverGetIdleTimeout), "1800");
    EXPECT_EQ(Get(WebserverGetHttpPortNumber), "80");
    EXPECT_EQ(Get(WebserverGetHttpsPortNumber), "443");
    // Only 1 counts as enabled; a stored 2 reads as "0".
    g_kiv.web.enabled = 2;
    EXPECT_EQ(Get(WebserverEnabled), "0");

    // Refused before anything is asked or sent.
    SyscoreStatus status = 0;
    g_kiv.reads = 0;
    // One byte has room for the NUL alone, so the size is refused with 2 before the controller is
    // read.
    Get(WebserverEnabled, 1, &status);
    EXPECT_EQ(status, 2u);
    EXPECT_EQ(g_kiv.reads, 0);
    // A text that does not fit with its NUL: 10, nothing written.
    char small[4] = {'x', 'x', 'x', 'x'};
    // "70000" needs six bytes. A size of 3 passes the first size check, so the refusal comes later
    // and with a different status.
    g_kiv.web.idleTimeout = 70000;
    EXPECT_EQ(WebserverGetIdleTimeout(small, 3), 10u);
    EXPECT_EQ(small[0], 'x');

    const std::string longText(64, '1');
    struct Case {
        SyscoreStatus (*setter)(const char*);
        const char* value;
        SyscoreStatus status;
    } refused[] = {
        {WebserverSetHttpPortNumber, "0", 2},    {WebserverSetHttpPortNumber, "65536", 2},
        {WebserverSetMaxConnections, "256", 2},  {WebserverEnable, "true", 2},
        {WebserverEnable, "01", 2},              {WebserverEnable, "", 2},
        {WebserverSetIdleTimeout, longText.c_str(), 2},
    };
    // Ports run from 1 to 65535 and connections end at 255. The enable switch turns down "01" and
    // the empty text as well as words.
    for (const Case& c : refused) {
        EXPECT_EQ(c.setter(c.value), c.status) << c.value;
    }
    EXPECT_TRUE(g_kiv.masks.empty());

    EXPECT_EQ(WebserverSetHttpPortNumber("65535"), 0u);
    // The mask names the field to change. The record is packed: three single bytes, a four-byte
    // timeout at 3 to 6, then the HTTP port at 7 and 8, low byte first. 65535 sets both port bytes
    // to 0xFF.
    std::vector<uint8_t> bytes = OnlyWrite(0x10);
    EXPECT_EQ(bytes[7], 0xFF);
    EXPECT_EQ(bytes[8], 0xFF);
    EXPECT_TRUE(AllZeroExcept(bytes, 7, 9));

    // OnlyWrite expects a single entry, so the log of the previous write has to go first.
    g_kiv = FakeKiv{};
    EXPECT_EQ(WebserverSetIdleTimeout("70000"), 0u);   // the low 16 bits
    bytes = OnlyWrite(0x08);
    // 70000 - 65536 = 4464. The value is cut to 16 bits although the field has four bytes.
    EXPECT_EQ(bytes[3] | bytes[4] << 8 | bytes[5] << 16 | bytes[6] << 24, 4464);

    g_kiv = FakeKiv{};
    EXPECT_EQ(WebserverSetMaxConnections("255"), 0u);
    EXPECT_EQ(OnlyWrite(0x02)[1], 255);
    g_kiv = FakeKiv{};
    EXPECT_EQ(WebserverEnable("1"), 0u);
    EXPECT_EQ(OnlyWrite(0x01)[0], 1);
    g_kiv = FakeKiv{};
    EXPECT_EQ(WebserverSetHttpsPortNumber("443"), 0u);
    OnlyWrite(0x20);
}

TEST_F(Accessors, ControllerFailuresAndEmptySlotsGiveEleven)
{
    // The controller's own code is not handed to the caller: a group read, a group write and a
    // typed serial setter all turn it into 11.
    g_kiv.status = 0x10C3;
    SyscoreStatus status = 0;
    Get(TelnetGetPortNumber, 6, &status);
    EXPECT_EQ(status, 11u);
    EXPECT_EQ(SshEnable("1"), 11u);
    EXPECT_EQ(IpmiSerialSetLineEditing("1"), 11u);
    // A slot the controller layer has not filled reads as a failed call.
    table.slot[KIVIPMI_SLOT_getKivWebServerCfg].op = nullptr;
    // Back to success, so that the next 11 can come only from the empty slot, and the one after it
    // from the missing table.
    g_kiv.status = 0;
    Get(WebserverEnabled, 2, &status);
    EXPECT_EQ(status, 11u);
    g_pKivIpmi = nullptr;
    Get(WebserverEnabled, 2, &status);
    EXPECT_EQ(status, 11u);
}

TEST_F(Accessors, SmclpKeepsNothing)
{
    // With valid arguments these accessors return 0 and touch neither the buffer nor the
    // controller. The old text must therefore survive four successful reads.
    char out[8] = "keep";
    EXPECT_EQ(SmclpEnabled(out, 2), 0u);
    EXPECT_EQ(SmclpGetMaxConnections(out, 2), 0u);
    EXPECT_EQ(SmclpGetActiveConnections(out, 2), 0u);
    EXPECT_EQ(SmclpGetIdleTimeout(out, 3), 0u);
    EXPECT_STREQ(out, "keep");
    // The argument checks still work: the flag needs two bytes and the idle timeout three.
    EXPECT_EQ(SmclpEnabled(out, 1), 2u);
    EXPECT_EQ(SmclpGetIdleTimeout(out, 2), 2u);
    EXPECT_EQ(SmclpEnable("1"), 0u);
    EXPECT_EQ(SmclpEnable("yes"), 2u);
    // Only the length counts, up to 63 characters; letters pass as an idle timeout.
    EXPECT_EQ(SmclpSetIdleTimeout(std::string(63, 'a').c_str()), 0u);
    EXPECT_EQ(SmclpSetIdleTimeout(std::string(64, 'a').c_str()), 2u);
    EXPECT_EQ(g_kiv.reads, 0);
    EXPECT_TRUE(g_kiv.masks.empty());
}

TEST_F(Accessors, TelnetAndSsh)
{
    g_kiv.telnet = {2, 3, 1, 600, 65535, 1};
    SyscoreStatus status = 0;
    // Three bytes are refused before any read, whatever the stored port is. Six hold the five
    // digits of 65535 and the NUL.
    Get(TelnetGetPortNumber, 3, &status);
    EXPECT_EQ(status, 2u);
    EXPECT_EQ(g_kiv.reads, 0);
    EXPECT_EQ(Get(TelnetGetPortNumber, 6), "65535");
    EXPECT_EQ(Get(TelnetEnabled), "0");   // the byte holds 2
    EXPECT_EQ(Get(Telnet7fBackspaceEnabled), "1");
    // A 32-bit timeout can have ten digits, so ten bytes are one short for the NUL. The size is
    // refused although the stored 600 would fit.
    Get(TelnetGetIdleTimeout, 10, &status);
    EXPECT_EQ(status, 2u);

    EXPECT_EQ(SshEnable("true"), 2u);
    EXPECT_EQ(SshEnable("1 "), 2u);
    EXPECT_EQ(TelnetSetIdleTimeout(std::string(64, '1').c_str()), 2u);
    EXPECT_TRUE(g_kiv.masks.empty());
    EXPECT_EQ(TelnetSetIdleTimeout(std::string(63, '0').c_str()), 0u);   // 63 characters pass

    g_kiv = FakeKiv{};
    EXPECT_EQ(TelnetSetIdleTimeout("1800"), 0u);
    std::vector<uint8_t> bytes = OnlyWrite(0x08);
    // Three single bytes, a four-byte timeout, a two-byte port and the backspace flag make ten, so
    // there is no padding. 1800 is 0x0708, stored low byte first as 08 07 00 00 from byte 3.
    EXPECT_EQ(bytes.size(), 10u);
    EXPECT_EQ((std::vector<uint8_t>(bytes.begin() + 3, bytes.begin() + 7)), (std::vector<uint8_t>{0x08, 0x07, 0, 0}));
    EXPECT_TRUE(AllZeroExcept(bytes, 3, 7));

    g_kiv = FakeKiv{};
    // Telnet and SSH cut a port to its low 16 bits, 70000 - 65536 = 4464, where the web server
    // setters refuse anything above 65535.
    EXPECT_EQ(TelnetSetPortNumber("70000"), 0u);
    bytes = OnlyWrite(0x10);
    EXPECT_EQ(bytes[7] | bytes[8] << 8, 4464);
    g_kiv = FakeKiv{};
    EXPECT_EQ(SshSetPortNumber("70000"), 0u);
    bytes = OnlyWrite(0x10);
    EXPECT_EQ(bytes[7] | bytes[8] << 8, 4464);
    g_kiv = FakeKiv{};
    EXPECT_EQ(SshSetPortNumber("99999999999"), 14u);   // beyond 32 bits
    EXPECT_TRUE(g_kiv.masks.empty());
    EXPECT_EQ(TelnetSetPortNumber("99999999999"), 0u);  // telnet does not watch

    g_kiv = FakeKiv{};
    // The number may carry a 0x prefix: 0x10 is stored as 16.
    EXPECT_EQ(TelnetSetMaxConnections("0x10"), 0u);
    EXPECT_EQ(OnlyWrite(0x02)[1], 16);
    g_kiv = FakeKiv{};
    EXPECT_EQ(Telnet7fBackspaceEnable("1"), 0u);
    // The flag is the last byte of the record, right after the port in bytes 7 and 8.
    EXPECT_EQ(OnlyWrite(0x20)[9], 1);
}

TEST_F(Accessors, SerialConsole)
{
    // Above the signed 32-bit range, so the text also shows that the value is printed as unsigned.
    // Its ten digits and the NUL need 11 bytes.
    g_kiv.shell.idleTimeout = 4000000000u;
    SyscoreStatus status = 0;
    Get(SerialGetIdleTimeout, 10, &status);
    EXPECT_EQ(status, 2u);
    EXPECT_EQ(Get(SerialGetIdleTimeout, 11), "4000000000");
    char untouched[4] = "abc";
    // This value is not offered: the call answers 1 and leaves the buffer alone.
    EXPECT_EQ(SerialGetMaxSessions(untouched, sizeof untouched), 1u);
    EXPECT_STREQ(untouched, "abc");

    // The command is held as a length and its characters, with no NUL counted, so the getter needs
    // one byte more than the length to end the text.
    g_kiv.shell.loginCommandLen = 5;
    memcpy(g_kiv.shell.loginCommand, "reset", 5);
    Get(SerialGetConsoleLoginCommand, 5, &status);
    EXPECT_EQ(status, 10u);   // the stored length equals the caller's size
    EXPECT_EQ(Get(SerialGetConsoleLoginCommand, 6), "reset");

    // The escape key holds up to 32 characters, as the accepted call further down shows. A text
    // that is too long gives 9, not the 2 of other refused values.
    EXPECT_EQ(SerialSetEscKey(std::string(33, 'q').c_str()), 9u);
    EXPECT_EQ(SerialSetConsoleLoginCommand(std::string(130, 'c').c_str()), 9u);
    EXPECT_TRUE(g_kiv.masks.empty());
    EXPECT_EQ(SerialSetEscKey("^\\"), 0u);
    std::vector<uint8_t> bytes = OnlyWrite(0x40);
    EXPECT_EQ(bytes[12], 2);
    EXPECT_EQ(bytes[13], '^');
    EXPECT_EQ(bytes[14], '\\');
    EXPECT_TRUE(AllZeroExcept(bytes, 12, 15));
    g_kiv = FakeKiv{};
    EXPECT_EQ(SerialSetEscKey(std::string(32, 'q').c_str()), 0u);
    OnlyWrite(0x40);
    g_kiv = FakeKiv{};
    EXPECT_EQ(SerialSetBaudRate("57600"), 0u);
    bytes = OnlyWrite(0x10);
    // 57600 is 0xE100, so bytes 7 and 8 carry it. Byte 9 is included to show that nothing spills
    // into the third byte.
    EXPECT_EQ(bytes[7] | bytes[8] << 8 | bytes[9] << 16, 57600);
    g_kiv = FakeKiv{};
    EXPECT_EQ(SerialSetShellType("258"), 0u);   // the low 8 bits, no range check
    // 258 - 256 = 2.
    EXPECT_EQ(OnlyWrite(0x02)[1], 2);
}

TEST_F(Accessors, PowerStatusFromTheChassisStatus)
{
    struct Case {
        uint32_t chassisByte;
        uint16_t size;
        SyscoreStatus status;
        const char* text;
    } cases[] = {
        {0x01, 3, 0, "ON"},
        {0x61, 4, 0, "ON"},
        {0x00, 4, 0, "OFF"},
        {0xFE, 4, 0, "OFF"},
        {0x00, 3, 10, ""},   // "OFF" and its NUL need 4
        {0x01, 2, 2, ""},
    };
    // Bit 0 of the chassis byte alone decides: 0x61 is ON, while 0xFE, with every other bit set,
    // is OFF. The smallest size let through is 3, enough for "ON" and its NUL, so a size of 2
    // gives 2. "OFF" in 3 bytes fails later, with 10.
    for (const Case& c : cases) {
        g_kiv.word = c.chassisByte;
        SyscoreStatus status = 99;
        EXPECT_EQ(Get(SystemGetPowerStatus, c.size, &status), c.text) << c.chassisByte << "/" << c.size;
        EXPECT_EQ(status, c.status) << c.chassisByte << "/" << c.size;
    }
    EXPECT_EQ(SystemGetPowerStatus(nullptr, 4), 2u);
    g_kiv.status = 0x10C3;
    // The controller is failing now, yet the null buffer still gives 2, so the argument check
    // comes first. The same call with a real buffer gives 11.
    EXPECT_EQ(SystemGetPowerStatus(nullptr, 4), 2u);
    SyscoreStatus status = 0;
    Get(SystemGetPowerStatus, 4, &status);
    EXPECT_EQ(status, 11u);
}

TEST_F(Accessors, IpmiSerial)
{
    struct Case {
        SyscoreStatus (*setter)(const char*);
        const char* value;
        SyscoreStatus status;
        const char* sentName;   // null: nothing sent
        uint32_t sent;
    } cases[] = {
        {IpmiSerialSetConnectionMode, "1", 0, "ConnectMode", 1},
        {IpmiSerialSetConnectionMode, "0", 0, "ConnectMode", 4},
        {IpmiSerialSetConnectionMode, "2", 2, nullptr, 0},
        {IpmiSerialSetConnectionMode, "01", 2, nullptr, 0},
        {IpmiSerialSetConnectionMode, "", 2, nullptr, 0},
        {IpmiSerialSetConnectionMode, "3", 2, nullptr, 0},
        {IpmiSerialSetConnectionMode, "1000", 2, nullptr, 0},
        {IpmiSerialSetFlowControl, "2", 0, "FlowCtrl", 128},
        {IpmiSerialSetFlowControl, "3", 2, nullptr, 0},
        {IpmiSerialSetChannelPrivilegeLimit, "5", 0, "ChanPrivLimit", 5},
        {IpmiSerialSetInputNLSequence, "0", 2, nullptr, 0},
        {IpmiSerialSetInputNLSequence, "3", 2, nullptr, 0},
        {IpmiSerialSetInputNLSequence, "2", 0, "InputNewLineSeq", 2},
        {IpmiSerialSetNewlineSequence, "5", 0, "NewLineSeq", 5},
        {IpmiSerialSetNewlineSequence, "6", 2, nullptr, 0},
        {IpmiSerialSetBaudRate, "115200", 0, "BaudRate", 115200},
        {IpmiSerialSetLineEditing, "1", 0, "LineEdit", 1},
        {IpmiSerialSetLineEditing, "yes", 2, nullptr, 0},
    };
    for (const Case& c : cases) {
        // Each row must see only its own call.
        g_kiv.sent.clear();
        EXPECT_EQ(c.setter(c.value), c.status) << c.value;
        if (c.sentName == nullptr) {
            EXPECT_TRUE(g_kiv.sent.empty()) << c.value;
        } else {
            // An ASSERT, because the next line would index an empty list if nothing had been sent.
            ASSERT_EQ(g_kiv.sent.size(), 1u) << c.value;
            // The values are translated on the way: connection mode "1" sends 1 but "0" sends 4,
            // and flow control "2" sends 128. Newline sequences, the privilege limit and baud
            // rates go through as the number given.
            EXPECT_EQ(g_kiv.sent[0], std::make_pair(std::string(c.sentName), c.sent)) << c.value;
        }
    }
    // A rate the IPMI layer refuses comes back as 11.
    g_kiv.status = 4;
    EXPECT_EQ(IpmiSerialSetBaudRate("1200"), 11u);
    g_kiv.status = 0;

    g_kiv.word = 192;   // both top bits: not a known setting
    EXPECT_EQ(Get(IpmiSerialGetFlowControl), "0");
    // One of the two top bits alone is a known setting: 64 reads as "1", as 128 is what the setter
    // sends for "2".
    g_kiv.word = 64;
    EXPECT_EQ(Get(IpmiSerialGetFlowControl), "1");
    g_kiv.word = 1;
    EXPECT_EQ(Get(IpmiSerialGetConnectionMode), "1");
    g_kiv.word = 4;
    EXPECT_EQ(Get(IpmiSerialGetConnectionMode), "0");
    SyscoreStatus status = 0;
    // The known modes are 1 and 4, so a word of 2 cannot be turned into text and gives 15. With a
    // size of 1 the same word gives 2, since the size is judged first.
    g_kiv.word = 2;
    Get(IpmiSerialGetConnectionMode, 64, &status);
    EXPECT_EQ(status, 15u);
    Get(IpmiSerialGetConnectionMode, 1, &status);
    EXPECT_EQ(status, 2u);
    g_kiv.word = 115200;
    // Six digits and the NUL need seven bytes.
    Get(IpmiSerialGetBaudRate, 6, &status);
    EXPECT_EQ(status, 2u);
    EXPECT_EQ(Get(IpmiSerialGetBaudRate, 7), "115200");
}

TEST_F(Accessors, CommandLineServiceAndSmtp)
{
    EXPECT_EQ(KorvexSetIdleTimeout("1800"), 0u);
    std::vector<uint8_t> bytes = OnlyWrite(0x08);
    // In this record the timeout sits at bytes 6 to 9, again low byte first: 1800 is 0x0708.
    EXPECT_EQ((std::vector<uint8_t>(bytes.begin() + 6, bytes.begin() + 10)), (std::vector<uint8_t>{0x08, 0x07, 0, 0}));
    EXPECT_TRUE(AllZeroExcept(bytes, 6, 10));

    // The largest 32-bit value has ten digits, so 11 bytes are enough for any timeout and 10 are
    // refused.
    g_kiv.misc.cliIdleTimeout = 4294967295u;
    EXPECT_EQ(Get(KorvexGetIdleTimeout, 11), "4294967295");
    SyscoreStatus status = 0;
    Get(KorvexGetIdleTimeout, 10, &status);
    EXPECT_EQ(status, 2u);
    g_kiv.reads = 0;
    // The number of active connections is not available here: even 64 bytes are refused, and the
    // controller is not read.
    Get(KorvexGetActiveConnections, 64, &status);
    EXPECT_EQ(status, 2u);
    EXPECT_EQ(g_kiv.reads, 0);

    g_kiv = FakeKiv{};
    // The length is kept in the single byte 10, so 255 is the longest address that can be stored.
    EXPECT_EQ(SmtpSetServerIpAddress(std::string(256, 's').c_str()), 2u);
    EXPECT_TRUE(g_kiv.masks.empty());
    EXPECT_EQ(SmtpSetServerIpAddress(std::string(255, 's').c_str()), 0u);
    bytes = OnlyWrite(0x10);
    EXPECT_EQ(bytes[10], 255);
    g_kiv = FakeKiv{};
    EXPECT_EQ(SmtpSetServerIpAddress(""), 0u);   // clears the server
    EXPECT_EQ(OnlyWrite(0x10)[10], 0);

    g_kiv.misc.smtpServerLen = 9;
    memcpy(g_kiv.misc.smtpServer, "mail.test", 9);
    // The size is held against a fixed minimum of 257, not against the nine characters stored, so
    // 256 bytes are refused even for this short name.
    Get(SmtpGetServerIpAddress, 256, &status);
    EXPECT_EQ(status, 2u);
    EXPECT_EQ(Get(SmtpGetServerIpAddress, 257), "mail.test");
}

TEST_F(Accessors, MiddlewareTextObjects)
{
    // An empty certificate-request value sends nothing.
    EXPECT_EQ(CsrDataSetCommonName(1, ""), 0u);
    EXPECT_TRUE(g_kiv.commands.empty());
    EXPECT_EQ(CsrDataSetCommonName(1, "kiv one"), 0u);
    ASSERT_EQ(g_kiv.commands.size(), 1u);
    // Certificate-request values are sent in quotes, which keeps the blank in "kiv one" inside one
    // argument. The first parameter becomes the index after -i.
    EXPECT_EQ(g_kiv.commands[0],
              "korvex config -g cfgKivSecurityData -i 1 -o cfgKivSecCsrCommonName \"kiv one\"");

    g_kiv.commands.clear();
    EXPECT_EQ(LoggingSELSLEnable("1"), 0u);
    EXPECT_EQ(g_kiv.commands, std::vector<std::string>{"korvex config -g cfgLogging -o cfgLoggingSELCircularLogging 1"});

    // A value that would not stay one argument is refused before sending.
    g_kiv.commands.clear();
    // A quote or a backslash could break the quoting, a line end could cut the command short, and
    // a leading dash could be read as an option. "-1x" is refused because only a whole number may
    // start with a dash.
    for (const char* bad : {"a\"b", "a\\b", "-a", "-", "-1x", "a\nb"}) {
        EXPECT_EQ(CsrDataSetOrgName(2, bad), 2u) << bad;
    }
    // The logging values are sent without quotes, so a blank would split them into two arguments.
    EXPECT_EQ(LoggingSELOEFEnable("1 0"), 2u);   // unquoted: no blank
    EXPECT_EQ(CsrDataSetLocality(1, std::string(500, 'l').c_str()), 2u);   // the line would not fit
    EXPECT_TRUE(g_kiv.commands.empty());
    // A whole decimal number may be negative (a time-zone offset).
    EXPECT_EQ(LoggingSELSLEnable("-300"), 0u);
    EXPECT_EQ(g_kiv.commands, std::vector<std::string>{"korvex config -g cfgLogging -o cfgLoggingSELCircularLogging -300"});
    g_kiv.commands.clear();

    // The slot itself reports success here, so the failure shows only in the reply text. ERROR: is
    // found even in the middle of the line, and a set then returns 2.
    g_kiv.reply = "text with ERROR: refused\r\n";
    EXPECT_EQ(LoggingSELOEFEnable("1"), 2u);
    char out[64] = "untouched";
    // Where a value was asked, the error answer is a failed read.
    EXPECT_EQ(LoggingSELOEFEnabled(out, sizeof out), 11u);
    EXPECT_EQ(CsrDataGetCommonName(1, out, sizeof out), 11u);
    EXPECT_STREQ(out, "untouched");
    // A blank reply is an empty value and not a failure, so the old text in the buffer is replaced
    // by "".
    g_kiv.reply = " ";
    EXPECT_EQ(CsrDataGetEmailAddress(1, out, sizeof out), 0u);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(g_kiv.commands.back(), "korvex getconfig -g cfgKivSecurityData -i 1 -o cfgKivSecCsrEmailAddr");
    g_kiv.status = 11;
    EXPECT_EQ(CsrDataSetKeySize(1, "2048"), 11u);
    // The index getter answers from its own argument. It succeeds although the slot still fails
    // with 11, and the count shows that no command was sent.
    size_t sent = g_kiv.commands.size();
    EXPECT_EQ(CsrDataGetIndex(2, out, sizeof out), 0u);
    EXPECT_STREQ(out, "2");
    EXPECT_EQ(g_kiv.commands.size(), sent);
}

TEST(AccessorHelpers, AddressesBooleansAndTokens)
{
    uint8_t address[4] = {};
    EXPECT_EQ(SscanfIPaddress("192.168.0.1", address), 0u);
    EXPECT_EQ((std::vector<uint8_t>(address, address + 4)), (std::vector<uint8_t>{192, 168, 0, 1}));
    // Too few numbers give 14, while a number above 255 gives 2.
    EXPECT_EQ(SscanfIPaddress("192.168.0", address), 14u);
    EXPECT_EQ(SscanfIPaddress("192.168.0.256", address), 2u);
    // A number beyond 32 bits is above 255 too, not its low bits.
    EXPECT_EQ(SscanfIPaddress("4294967297.0.0.1", address), 2u);
    EXPECT_EQ(SscanfIPaddress("1.2.3.99999999999999999999999", address), 2u);
    // Text after the fourth number is ignored, so the last byte is 4.
    EXPECT_EQ(SscanfIPaddress("1.2.3.4x", address), 0u);
    EXPECT_EQ(address[3], 4);
    char text[16];
    const uint8_t bytes[4] = {10, 0, 0, 255};
    EXPECT_EQ(SprintfIPaddress(text, bytes), 0u);
    EXPECT_STREQ(text, "10.0.0.255");

    // Here 1 means valid and 0 invalid, the reverse of the status codes, where 0 is success.
    for (const char* yes : {"0", "1"}) {
        EXPECT_EQ(ValidateBooleanValue(yes), 1u) << yes;
    }
    for (const char* no : {"", "01", "1 ", "true", "yes"}) {
        EXPECT_EQ(ValidateBooleanValue(no), 0u) << no;
    }
    EXPECT_EQ(ValidateBooleanValue(nullptr), 0u);

    struct Case {
        const char* text;
        std::vector<std::string> tokens;
    } cases[] = {{"a,b,c", {"a", "b", "c"}}, {"a,,b", {"a"}}, {",a", {}}, {"", {}}};
    // An empty token ends the splitting but is no error: "a,,b" yields just "a" and ",a" yields
    // nothing, both with status 0.
    for (const Case& c : cases) {
        SyscoreTokenList list{};
        ASSERT_EQ(TokenizeString(c.text, ',', &list), 0u) << c.text;
        // The tokens are copied before FreeTokens releases them, and the comparison uses the
        // copies.
        std::vector<std::string> got(list.tokens, list.tokens + list.count);
        EXPECT_EQ(got, c.tokens) << c.text;
        FreeTokens(&list);
        EXPECT_EQ(list.tokens, nullptr);
    }
    SyscoreTokenList list{};
    // A NUL ends the text itself, so it cannot serve as a separator and is refused with 2.
    EXPECT_EQ(TokenizeString("a", '\0', &list), 2u);
}

}  // namespace
