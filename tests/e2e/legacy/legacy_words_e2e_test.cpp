// korvex -r against an older Kiv: the command text getkivlog builds around a
// -Z text, and -r ports written with leading zeros.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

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

}  // namespace
