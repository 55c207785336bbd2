// korvex -r against an older Kiv: the command text getkivlog builds around a
// -Z text, and -r ports written with leading zeros.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "legacy_cfg_fixture.hpp"
#include "legacy_fixture.hpp"
#include "proc.hpp"

using legacytest::KivSim;
using testsupport::RunResult;

namespace {

class Kiv {
public:
    explicit Kiv(std::string addr) : addr_(std::move(addr)), sim_(std::vector<std::string>{"--legacy-tcp", addr_})
    {
        sim_.Ctl({"legacy", "user", "add", "root", "-"}, "pw\n");
    }
    RunResult K(const std::string& target, const std::vector<std::string>& args) const
    {
        std::vector<std::string> argv{testsupport::BinPath("korvex"), "-r", target, "-u", "root", "-p", "pw"};
        argv.insert(argv.end(), args.begin(), args.end());
        testsupport::RunOptions o;
        o.timeout = std::chrono::milliseconds(60000);
        return testsupport::Run(argv, o);
    }
    RunResult K(const std::vector<std::string>& args) const { return K(addr_, args); }
    // The text commands (type-5 frames) the Kiv received that begin with `prefix`.
    std::vector<std::string> Asked(const std::string& prefix) const
    {
        std::vector<std::string> out;
        std::regex frame("\"frame\":\"5[0-9a-f]{7}([0-9a-f]*?)00[0-9a-f]{2}\"");
        for (const auto& l : sim_.Log("tcp")) {
            std::smatch m;
            if (!std::regex_search(l, m, frame)) continue;
            std::string hex = m[1], text;
            for (size_t i = 0; i + 1 < hex.size(); i += 2)
                text.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
            if (text.starts_with(prefix)) out.push_back(text);
        }
        return out;
    }
    const std::string& addr() const { return addr_; }
    const KivSim& sim() const { return sim_; }

private:
    std::string addr_;
    KivSim sim_;
};

TEST(LegacyWords, KivLogZTextKeepsItsBlanks)
{
    Kiv kiv("127.38.1.1");
    kiv.sim().Ctl({"legacy", "log", "set", "kiv", "-"}, "kivlog record 1\nkivlog record 2\n");
    RunResult r = kiv.K({"getkivlog", "-Z", "foo", "-c", "1"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(kiv.Asked("gettamblog"), std::vector<std::string>{"gettamblog  -R  -Z foo -s 0x0 -c 1 -v"});

    // A text with a blank is one quoted word; one the Kiv's parser cannot
    // quote is refused before anything is asked.
    kiv.K({"getkivlog", "-Z", "foo -c 9", "-c", "1"});
    EXPECT_EQ(kiv.Asked("gettamblog").back(), "gettamblog  -R  -Z \"foo -c 9\" -s 0x0 -c 1 -v");
    const size_t asked = kiv.Asked("gettamblog").size();
    for (const char* word : {"a\"b", "a\x01b"}) {
        RunResult refused = kiv.K({"getkivlog", "-Z", word, "-c", "1"});
        EXPECT_EQ(refused.status, 2) << word;
        EXPECT_NE(refused.out.find("ERROR: The syntax of the command specified is not correct."), std::string::npos)
            << refused.out;
    }
    EXPECT_EQ(kiv.Asked("gettamblog").size(), asked);
}

TEST(LegacyWords, PortsWithLeadingZeros)
{
    Kiv kiv("127.38.1.2");
    // Port 5869 written with leading zeros reaches the Kiv's service.
    RunResult r = kiv.K(kiv.addr() + ":0005869", {"getkivlog", "-c", "1"});
    EXPECT_EQ(r.out.find("-r port number invalid"), std::string::npos) << r.out;
    EXPECT_EQ(r.status, 0) << r.out;
    for (const std::string port : {"0070000", "00x1", "65536", ""}) {
        r = kiv.K(kiv.addr() + ":" + port, {"getkivlog"});
        EXPECT_EQ(r.status, 255) << port;
        EXPECT_EQ(r.out, "korvex:ERROR: -r port number invalid\n") << port;
    }
}

// A value with a control character other than the tab is refused at config,
// from the command line and from a file, before any object is asked about
// or written: on an older controller (object writes) and on a TAMB 4
// (setoid lines). A tab stays a plain character.
TEST(LegacyWords, ConfigValuesWithControlBytesAreRefusedBeforeAnythingIsSent)
{
    const std::string obj = "cfgSerialConsoleCommand";
    for (const char* type : {"3", "5"}) {
        legacytest::Kiv kiv(std::string("127.59.1.") + type);
        kiv.Type(type);
        const std::string before = kiv.Get("cfgSerial", obj);
        testsupport::TempDir dir;
        const std::string file = dir.file("serial.cfg");
        legacytest::WriteFile(file, "[cfgSerial]\ncfgSerialBaudRate=57600\n" + obj + "=x\x1by\n");
        for (const std::string value : {"x\x1by", "a\x01" "b", "\x7f", "a\rb"}) {
            const size_t frames = kiv.sim().Log("tcp").size();
            RunResult r = kiv.K({"config", "-g", "cfgSerial", "-o", obj, value});
            EXPECT_EQ(r.status, 33) << type << " " << r.out;
            EXPECT_EQ(r.out, "korvex config: ERROR: The specified object value is not valid.\n\n") << type;
            // Nothing after the login and the card type: no group list, no
            // object read or write, no setoid.
            auto lines = kiv.sim().Log("tcp");
            for (size_t i = frames; i < lines.size(); ++i) {
                EXPECT_FALSE(legacytest::Has(lines[i], legacytest::Hex("getoid"))) << type << ": " << lines[i];
                EXPECT_FALSE(legacytest::Has(lines[i], legacytest::Hex("setoid"))) << type << ": " << lines[i];
                if (legacytest::Has(lines[i], "\"type\":\"3\"")) {
                    EXPECT_TRUE(legacytest::Has(lines[i], "\"obj\":\"1.2.0\"")) << type << ": " << lines[i];
                }
            }
        }
        const size_t frames = kiv.sim().Log("tcp").size();
        RunResult f = kiv.K({"config", "-f", file});
        EXPECT_EQ(f.status, 1004 % 256) << type << " " << f.out;
        EXPECT_NE(f.out.find("Problem exists on line 3 of config file\n"), std::string::npos) << f.out;
        EXPECT_NE(f.out.find("The specified object value is not valid."), std::string::npos) << f.out;
        auto lines = kiv.sim().Log("tcp");
        for (size_t i = frames; i < lines.size(); ++i)
            EXPECT_FALSE(legacytest::Has(lines[i], legacytest::Hex("setoid"))) << type << ": " << lines[i];
        EXPECT_EQ(kiv.Get("cfgSerial", obj), before);
        EXPECT_EQ(kiv.Get("cfgSerial", "cfgSerialBaudRate"), "115200") << type;

        // A tab is text.
        RunResult tab = kiv.K({"config", "-g", "cfgSerial", "-o", obj, "a\tb"});
        EXPECT_EQ(tab.status, 0) << type << " " << tab.out;
        EXPECT_EQ(kiv.Get("cfgSerial", obj), "a\tb") << type;
    }
}

}  // namespace
