// korvex -r getconfig -f and config -f against kivsimd on a Kiv in use: a
// saved file loads back whole and saves again the same, indexed groups
// included; a line of the Kiv's answer that would not load back unchanged
// is named and left out; a file whose names would not reach the Kiv as
// single words is refused before anything of it is sent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "proc.hpp"
#include "remote_cli_fixture.hpp"

namespace {

// Checks saved configuration files byte for byte, together with korvex's exact error texts and the
// command lines that reached the Kiv. Ctl and Script first prepare the firmware's state or canned
// exec replies, Run then starts korvex, and Fw asks the firmware directly, past korvex, to confirm
// the effect. Execs lists the logged command lines since the last Clear, so Clear has to come
// right before the run under examination. Count tells how often a header occurs in a saved file.
size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    // Moves on by one character, so overlapping matches count too: "aa" is found twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class RemoteBackup : public remotetest::RemoteCli {};

TEST_F(RemoteBackup, PopulatedKivRoundTripsWholeIndexedGroupsIncluded)
{
    sim_->Ctl({"preset", "populated"});
    // Users the firmware keeps itself, with their passwords.
    for (const char* index : {"2", "3"}) {
        sim_->Ctl({"mw", "config", "cfgUserAdmin", "cfgUserAdminUserName", std::string("user") + index, index});
        sim_->Ctl({"mw", "config", "cfgUserAdmin", "cfgUserAdminPassword", std::string("pw-") + index, index});
        sim_->Ctl({"mw", "config", "cfgUserAdmin", "cfgUserAdminEnable", "1", index});
    }
    sim_->Ctl({"mw", "config", "cfgKivSecurityData", "cfgKivSecCsrCommonName", "kiv.example", "1"});
    const std::string a = dir_.file("a.cfg");
    auto r = Run({"getconfig", "-f", a});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string saved = testsupport::ReadFile(a);
    // One header for each of the four alert entries; the entry's number follows as a comment line,
    // as the first fragment below shows for entry 4.
    EXPECT_EQ(Count(saved, "[cfgEmailAlert]\r\n"), 4u) << saved;
    for (const char* line : {"# cfgEmailAlertIndex=4\r\n", "[cfgUserAdmin]\r\n# cfgUserAdminIndex=3\r\n",
                             "# cfgUserAdminPassword=******** (Write-Only)\r\n", "cfgUserAdminUserName=user3\r\n",
                             "[cfgKivSecurityData]\r\n# cfgKivSecurityDataIndex=1\r\n",
                             "cfgKivSecCsrCommonName=kiv.example\r\n", "[peltaInfo]\r\n# peltaType=11\r\n# peltaVersionInfo=1.50\r\n"})
        EXPECT_NE(saved.find(line), std::string::npos) << line;
    // Both passwords set above start with "pw-", so this covers pw-2 and pw-3 in one search.
    EXPECT_EQ(saved.find("pw-"), std::string::npos);

    // Changed in every kind of group, then loaded back from the file.
    const std::vector<std::pair<std::string, std::string>> probes = {
        {"cfgEmailAlert -i 3 -o cfgEmailAlertAddress", "x@y.z"},
        {"cfgUserAdmin -i 3 -o cfgUserAdminUserName", "intruder"},
        {"cfgKivSecurityData -i 1 -o cfgKivSecCsrCommonName", "other"},
        {"cfgSerial -o cfgSerialBaudRate", "9600"},
    };
    std::vector<std::string> before;
    for (const auto& [where, value] : probes) {
        // The firmware's own answer is kept as the expected value, so the test need not know what
        // the preset holds. The same text works for reading and, with the new value appended, for
        // writing.
        before.push_back(Fw("korvex getconfig -g " + where));
        // Without this check a refused change would leave the old value in place, and the
        // comparison after the load would pass without proving anything.
        EXPECT_EQ(Fw("korvex config -g " + where + " " + value), "Object value modified successfully\r\n") << where;
    }
    // Drops the commands of the first getconfig, so Execs below shows the load alone.
    Clear();
    r = Run({"config", "-f", a});
    EXPECT_EQ(r.status, 0) << r.err << r.out;
    EXPECT_TRUE(r.out.ends_with("KIV configuration from file completed successfully\n")) << r.out;
    for (size_t i = 0; i < probes.size(); ++i)
        EXPECT_EQ(Fw("korvex getconfig -g " + probes[i].first), before[i]) << probes[i].first;
    // Neither a password placeholder nor a read-only object travelled.
    for (const auto& e : Execs()) {
        EXPECT_EQ(e.find("Password"), std::string::npos) << e;
        // The group's header may be sent, but no command that goes on with one of its objects.
        if (e.starts_with("korvex config -f -g peltaInfo")) {
            EXPECT_EQ(e, "korvex config -f -g peltaInfo");
        }
    }
    EXPECT_EQ(Fw("korvex getconfig -g peltaInfo -o peltaVersionInfo"), "1.50\r\n");
    EXPECT_EQ(Fw("korvex config -g peltaInfo -o peltaVersionInfo 9.99"), "ERROR: The specified object is read only.\r\n");

    const std::string b = dir_.file("b.cfg");
    r = Run({"getconfig", "-f", b});
    EXPECT_EQ(r.status, 0) << r.err;
    // Saving again gives the same bytes, so nothing was lost, added or reordered on the way
    // through the Kiv.
    EXPECT_EQ(testsupport::ReadFile(b), saved);
}

// The value of the issue: "echo a;b" would come back as "echo a".
TEST_F(RemoteBackup, ValueTheFileCannotCarryIsNamedAndTheRestSaved)
{
    auto set = Run({"config", "-g", "cfgSerial", "-o", "cfgSerialConsoleCommand", "echo a;b"});
    ASSERT_EQ(set.status, 0) << set.err;
    const std::string f = dir_.file("s.cfg");
    auto r = Run({"getconfig", "-f", f});
    // The run fails although the file is written, so a script can tell an incomplete backup from a
    // whole one.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ERROR: The value of object cfgSerialConsoleCommand in group cfgSerial cannot be saved unchanged; "
                     "it is left out of the file.\n");
    EXPECT_FALSE(r.out.ends_with("successfully\n")) << r.out;
    const std::string saved = testsupport::ReadFile(f);
    EXPECT_EQ(saved.find("cfgSerialConsoleCommand"), std::string::npos);
    EXPECT_NE(saved.find("[cfgSerial]\r\ncfgSerialBaudRate=57600\r\n"), std::string::npos) << saved;
}

TEST_F(RemoteBackup, AnswerLinesThatWouldNotLoadBackUnchanged)
{
    // The list names five groups and each gets one canned answer, so every case below is tied to a
    // group. Errors are expected in the order of the list.
    Script("korvex getconfig -h", 0, "Available Configuration Groups:\r\ncfgA\r\ncfgB\r\ncfgC\r\ncfgD\r\ncfgE\r\n");
    Script("korvex getconfig -f config -g cfgA", 0, "[cfgA]\r\na=1\r\nb=x;y\r\n");
    // A header of another group, or in cfgC a key ahead of the header, makes the whole group
    // unusable, not just one line.
    Script("korvex getconfig -f config -g cfgB", 0, "[cfgB]\r\nb=1\r\n[cfgSerial]\r\ncfgSerialConsoleCommand=x\r\n");
    Script("korvex getconfig -f config -g cfgC", 0, "c=1\r\n[cfgC]\r\n");
    // In order: a control character in a comment, a leading blank, a leading '#', byte 1, 260
    // characters, a line without '=', a blank before the key, a tab, and a bare placeholder. Just
    // d8 is kept. The literal is split after \x01 because "\x01b" would be read as one hex escape.
    Script("korvex getconfig -f config -g cfgD", 0,
           "[cfgD]\r\n# ro=\x1b[2J\r\nd1= lead\r\nd2=#x\r\nd3=a\x01" "b\r\nd4=" + std::string(260, 'v') +
               "\r\nplain text\r\n d5=1\r\nd6=ok\tok\r\nd7=******** (Write-Only)\r\nd8=kept\r\n");
    // The group's own header may repeat, once per index, so both sections are kept.
    Script("korvex getconfig -f config -g cfgE", 0,
           "[cfgE]\r\n# cfgEIndex=1\r\ne=1\r\n\r\n[cfgE]\r\n# cfgEIndex=2\r\ne=2\r\n");
    const std::string f = dir_.file("out.cfg");
    auto r = Run({"getconfig", "-f", f});
    EXPECT_EQ(r.status, 1);
    // Among the names used here, b alone belongs to cfgA; the others are objects of cfgD.
    auto named = [&](const std::string& name) { return "ERROR: The value of object " + name + " in group " +
                                                       (name == "b" ? "cfgA" : "cfgD") +
                                                       " cannot be saved unchanged; it is left out of the file.\n"; };
    const std::string line = "ERROR: A line of group cfgD cannot be saved unchanged; it is left out of the file.\n";
    EXPECT_EQ(r.err, named("b") +
                         "ERROR: The configuration of group cfgB holds lines outside its own sections; it is left out "
                         "of the file.\n"
                         "ERROR: The configuration of group cfgC holds lines outside its own sections; it is left out "
                         "of the file.\n" +
                         line + named("d1") + named("d2") + named("d3") + named("d4") + line + line + named("d6") +
                         named("d7"));
    EXPECT_EQ(testsupport::ReadFile(f), "[cfgA]\r\na=1\r\n\r\n[cfgD]\r\nd8=kept\r\n\r\n"
                                        "[cfgE]\r\n# cfgEIndex=1\r\ne=1\r\n\r\n[cfgE]\r\n# cfgEIndex=2\r\ne=2\r\n\r\n");
}

TEST_F(RemoteBackup, FileNamesThatAreNotSingleWordsAreRefusedBeforeAnythingIsSent)
{
    const std::string f = dir_.file("in.cfg");
    struct Case {
        std::string text;
        std::string err;
    };
    const std::string refused = "; the file was not loaded.\n";
    const Case cases[] = {
        {"[cfgSerial -c]\ncfgSerialBaudRate=9600\n", "does not name a valid group"},
        {"[cfgSerial]\ncfgSerialBaudRate=9600\n[cfg Serial]\ncfgSerialBaudRate=9600\n", "does not name a valid group"},
        {"[cfgSerial]\ncfgSerialBaudRate -c=9600\n", "does not name a valid object"},
        {"[cfgSerial]\ncfgSerialBaudRate=9600\ncfgSerialBaudRate 19200\n", "is neither a section, a key nor a comment"},
        {"cfgSerialBaudRate=9600\n[cfgSerial]\n", "is a key outside any section"},
    };
    const int lines[] = {1, 3, 2, 3, 1};
    for (size_t i = 0; i < std::size(cases); ++i) {
        testsupport::WriteFile(f, cases[i].text);
        Clear();
        auto r = Run({"config", "-f", f});
        EXPECT_EQ(r.status, 17) << cases[i].text;
        EXPECT_EQ(r.err, "ERROR: Line " + std::to_string(lines[i]) + " of file " + f + " " + cases[i].err + refused);
        // The one command is a query. Valid lines ahead of the bad one were not sent either, so
        // the file is checked whole before loading starts.
        EXPECT_EQ(Execs(), std::vector<std::string>{"korvex getconfig -g peltainfo"}) << cases[i].text;
    }
    EXPECT_EQ(Fw("korvex getconfig -g cfgSerial -o cfgSerialBaudRate"), "57600\r\n");

    // A byte-order mark in front is no part of the first line.
    testsupport::WriteFile(f, "\xEF\xBB\xBF[cfgSerial]\ncfgSerialBaudRate=9600\n");
    auto r = Run({"config", "-f", f});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Fw("korvex getconfig -g cfgSerial -o cfgSerialBaudRate"), "9600\r\n");
}

}  // namespace
