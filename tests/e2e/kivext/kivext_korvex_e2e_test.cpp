// What a broken or hostile Kiv can make the korvex program show or save,
// through the real program against the host library stand-in: texts with
// control characters, records cut short, zero-byte replies, and writes that
// time out (sent once, never repeated). Each run in a mount namespace of its
// own (the front end's runner).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "kivext_hex.hpp"
#include "localkiv.hpp"

using testsupport::Count;
using testsupport::Has;
using testsupport::ReadFile;
using testsupport::RunResult;

namespace {

std::string Len8(const std::string& s) { return Text(std::string(1, static_cast<char>(s.size()))); }

// The miscellaneous group (token 0x12) on the wire with this SMTP server text:
// CLI enabled, setting, CLI sessions, CLI time-out, server, second text, drive.
std::string MiscRecord(const std::string& server, const std::string& tail = "") {
    return "01" "00000000" "04" "08070000" + Len8(server) + Text(server) + "00" "00" + tail;
}

// The serial shell group (token 0x11) with this escape key.
std::string ShellRecord(const std::string& key) {
    return "01" "00" "01" "00000000" "00e10000" "00" + Len8(key) + Text(key) + "00000000" "00";
}

constexpr const char* kFailedGet = "ERROR: Failed to get object value.\n";
const std::string kInjected = "mail.example.com\n[cfgKivTuning]\ncfgKivTuneSshPort=2222";

class KivExtKorvexE2E : public testsupport::LocalKivTest {
protected:
    testsupport::TempDir files;

    size_t Requests(const std::string& op) { return Count(Kivctl({"log"}), "\"op\":\"" + op + "\""); }

    // A saved configuration never holds what the Kiv smuggled in.
    void ExpectNothingSaved(const std::string& path, const std::string& smuggled) {
        std::string saved = access(path.c_str(), F_OK) == 0 ? ReadFile(path) : "";
        EXPECT_FALSE(Has(saved, smuggled)) << saved;
    }
};

TEST_F(KivExtKorvexE2E, AServerTextWithLineBreaksIsMalformedNeverShownOrSaved) {
    Kivctl({"extcfg", "18", "0", "--raw", MiscRecord(kInjected)});
    RunResult r = Korvex({"getconfig", "-g", "cfgRemoteHosts", "-o", "cfgRhostsSmtpServerIpAddr"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, kFailedGet);

    r = Korvex({"getconfig", "-g", "cfgRemoteHosts"});
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(Has(r.out, "cfgKivTuneSshPort=2222")) << r.out;
    EXPECT_EQ(r.err, kFailedGet);

    std::string path = files.file("kiv.cfg");
    r = Korvex({"getconfig", "-f", path});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Has(r.err, kFailedGet)) << r.err;
    ExpectNothingSaved(path, "cfgKivTuneSshPort=2222");
    ExpectNothingSaved(path, "mail.example.com");
}

TEST_F(KivExtKorvexE2E, AnEscapeKeyWithTerminalSequencesNeverReachesTheScreen) {
    Kivctl({"type", "0x01"});   // a monolithic Kiv shows the serial console objects
    Kivctl({"extcfg", "17", "0", "--raw", ShellRecord("\x1b[2J\x1b]0;x\x07")});
    for (std::vector<std::string> words : {std::vector<std::string>{"getconfig", "-g", "cfgSerial", "-o",
                                                                    "cfgSerialConsoleQuitKey"},
                                           std::vector<std::string>{"getconfig", "-g", "cfgSerial"}}) {
        RunResult r = Korvex(words);
        EXPECT_EQ(r.status, 1) << words.size();
        EXPECT_FALSE(Has(r.out + r.err, "\x1b")) << r.out;
        EXPECT_EQ(r.err, kFailedGet);
    }
    // A key of plain characters is shown as it is.
    Kivctl({"extcfg", "17", "0", "--raw", ShellRecord("^\\")});
    RunResult r = Korvex({"getconfig", "-g", "cfgSerial", "-o", "cfgSerialConsoleQuitKey"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "^\\\n");
}

TEST_F(KivExtKorvexE2E, ATextEndsAtItsNulAndKeepsItsBytesFrom0x80On) {
    struct Case {
        std::string raw;
        std::string shown;
    } cases[] = {
        {MiscRecord(std::string("mail\0\n[x]", 9)), "mail\n"},
        {MiscRecord("m\xc3\xa4il.example.test"), "m\xc3\xa4il.example.test\n"},
        // Newer firmware may append fields: the bytes after the last one are skipped.
        {MiscRecord("mail.example.test", "0102030405"), "mail.example.test\n"},
    };
    for (const Case& c : cases) {
        Kivctl({"extcfg", "18", "0", "--raw", c.raw});
        RunResult r = Korvex({"getconfig", "-g", "cfgRemoteHosts", "-o", "cfgRhostsSmtpServerIpAddr"});
        EXPECT_EQ(r.status, 0) << c.raw << "\n" << r.err;
        EXPECT_EQ(r.out, c.shown);
    }
}

TEST_F(KivExtKorvexE2E, WhatKorvexWritesItReadsBack) {
    // A text with a control character is refused by the validator before
    // anything is sent.
    Kivctl({"log", "--clear"});
    RunResult r = Korvex({"config", "-g", "cfgRemoteHosts", "-o", "cfgRhostsSmtpServerIpAddr", "mail\texample"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(Requests("HBRIDGESetKIVExtendedConfigParameter"), 0u);

    // Bytes from 0x80 on survive save, load and save again.
    r = Korvex({"config", "-g", "cfgRemoteHosts", "-o", "cfgRhostsSmtpServerIpAddr", "m\xc3\xa4il.example.test"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::string first = files.file("first.cfg"), second = files.file("second.cfg");
    EXPECT_EQ(Korvex({"getconfig", "-f", first}).status, 0);
    EXPECT_TRUE(Has(ReadFile(first), "cfgRhostsSmtpServerIpAddr=m\xc3\xa4il.example.test\n"));
    Korvex({"config", "-g", "cfgRemoteHosts", "-o", "cfgRhostsSmtpServerIpAddr", "other.example.test"});
    r = Korvex({"config", "-f", first});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Korvex({"getconfig", "-f", second}).status, 0);
    EXPECT_EQ(ReadFile(second), ReadFile(first));
}

TEST_F(KivExtKorvexE2E, ARecordCutShortIsMalformedNotZero) {
    struct Case {
        std::string token, raw;
        std::vector<std::string> words;
        std::string never;   // what a record read as zeros would show
    } cases[] = {
        // The web server record with 1 byte of 11, and with 10.
        {"12", "01", {"getconfig", "-g", "cfgKivTuning", "-o", "cfgKivTuneHttpPort"}, "0\n"},
        {"12", "01040008070000500000", {"getconfig", "-g", "cfgKivTuning"}, "cfgKivTuneHttpsPort=0"},
        // The miscellaneous record ending inside the server text, and before its last field.
        {"18", "01000000000408070000" "10" + Text("mail"), {"getconfig", "-g", "cfgRemoteHosts"},
         "cfgRhostsSmtpServerIpAddr="},
        {"18", "01000000000408070000" "04" + Text("mail") + "00", {"getconfig", "-g", "cfgRemoteHosts"},
         "cfgRhostsSmtpServerIpAddr="},
    };
    for (const Case& c : cases) {
        Kivctl({"extcfg", c.token, "0", "--raw", c.raw});
        RunResult r = Korvex(c.words);
        EXPECT_EQ(r.status, 1) << c.raw;
        EXPECT_EQ(r.err, kFailedGet) << c.raw;
        EXPECT_FALSE(Has(r.out, c.never)) << c.raw << "\n" << r.out;
    }
}

TEST_F(KivExtKorvexE2E, AZeroByteReplyIsMalformedAndUsesUpItsRule) {
    for (const char* offset : {"0000", "0005"}) {
        Kivctl({"fault", "add", "HBRIDGEGetKIVExtendedConfigParameter", "reply=", "1", "token=0c",
                std::string("offset=") + offset});
        RunResult r = Korvex({"getconfig", "-g", "cfgKivTuning", "-o", "cfgKivTuneHttpPort"});
        EXPECT_EQ(r.status, 1) << offset;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, kFailedGet);
        EXPECT_EQ(Kivctl({"fault", "list"}), "") << offset;
        r = Korvex({"getconfig", "-g", "cfgKivTuning", "-o", "cfgKivTuneHttpPort"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "80\n");
    }
    EXPECT_TRUE(Has(Kivctl({"replies", "--check"}), "outstanding 0\n"));   // every reply released
}

TEST_F(KivExtKorvexE2E, ATimedOutWriteIsReportedNotRepeated) {
    Kivctl({"fault", "add", "HBRIDGESetKIVExtendedConfigParameter", "timeout", "10"});
    Kivctl({"log", "--clear"});
    auto start = std::chrono::steady_clock::now();
    RunResult r = Korvex({"config", "-g", "cfgKivTuning", "-o", "cfgKivTuneHttpPort", "8080"});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));   // no retry pause
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err, "");
    EXPECT_EQ(Requests("HBRIDGESetKIVExtendedConfigParameter"), 1u);
    // The Kiv kept its value; a read still answers.
    Kivctl({"fault", "clear"});
    r = Korvex({"getconfig", "-g", "cfgKivTuning", "-o", "cfgKivTuneHttpPort"});
    EXPECT_EQ(r.out, "80\n");
}

}  // namespace
