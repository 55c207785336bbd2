// The IPMI LAN channel key and the event filters through the real korvex
// against the simulated Kiv: texts, exit codes, what reached the Kiv, and a
// saved configuration that loads back.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "localkiv.hpp"

using testsupport::Has;
using testsupport::ReadFile;
using testsupport::RunResult;
using testsupport::WriteFile;

namespace {

// An event filter entry of the simulation: number, configuration, action,
// policy, severity, ..., sensor type, sensor number, trigger, mask, rest.
std::string Filter(unsigned number, unsigned action, unsigned severity, unsigned type, unsigned trigger)
{
    char hex[64];
    snprintf(hex, sizeof hex, "%02x80%02x01%02xffff%02x01%02xffff", number, action, severity, type, trigger);
    return std::string(hex) + std::string(18, '0');
}

constexpr const char* kModified = "Object value modified successfully\n";
constexpr const char* kKey38 = "00112233445566778899aabbccddeeff001122";
constexpr const char* kKeyShown = "00112233445566778899AABBCCDDEEFF00112200";

class LanPefE2E : public testsupport::LocalKivTest {
protected:
    testsupport::TempDir files;

    LanPefE2E() { korvexTimeout = std::chrono::seconds(180); }

    void Expect(const std::vector<std::string>& words, int status, const std::string& err, const std::string& out)
    {
        RunResult r = Korvex(words);
        std::string line;
        for (const auto& w : words) line += w + " ";
        EXPECT_EQ(r.status, status) << line << r.err;
        EXPECT_EQ(r.err, err) << line;
        EXPECT_EQ(r.out, out) << line;
    }
    std::string Stored(const std::string& key) { return Kivctl({"state", "get", key}); }
};

TEST_F(LanPefE2E, ChannelKeyIsStoredPaddedAndShownUpperCase)
{
    Kivctl({"log", "--clear"});
    RunResult r = Korvex({"-d", "config", "-g", "cfgIpmiLan", "-o", "cfgIpmiEncryptionKey", kKey38});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, kModified));
    // Nineteen bytes and a zero byte; the digits reach no trace or request log.
    EXPECT_EQ(Stored("key.1.1"), std::string("00112233445566778899aabbccddeeff00112200") + "\n");
    for (const std::string& text : {r.out + r.err, Kivctl({"log"})}) {
        EXPECT_FALSE(Has(text, "aabbccdd")) << text;
        EXPECT_FALSE(Has(text, "AABBCCDD"));
        EXPECT_FALSE(Has(text, "aa bb cc"));
        EXPECT_FALSE(Has(text, "AA BB CC"));
    }
    Expect({"getconfig", "-g", "cfgIpmiLan", "-o", "cfgIpmiEncryptionKey"}, 0, "", std::string(kKeyShown) + "\n");
    r = Korvex({"getconfig", "-g", "cfgIpmiLan"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, std::string("\ncfgIpmiEncryptionKey=") + kKeyShown + "\n")) << r.out;
    // A refused key names no value; neither does a refused line of a file.
    Expect({"config", "-g", "cfgIpmiLan", "-o", "cfgIpmiEncryptionKey", "00112g"}, 2,
           "ERROR: The specified object value is not valid.\n", "");
    std::string path = files.file("bad.cfg");
    WriteFile(path, "[cfgIpmiLan]\ncfgIpmiEncryptionKey=zz1122334455\n");
    r = Korvex({"config", "-f", path});
    EXPECT_EQ(r.status, 5);
    EXPECT_TRUE(Has(r.err, "Object: cfgIpmiEncryptionKey, Value: \"********\", Line [2]")) << r.err;
    EXPECT_FALSE(Has(r.out + r.err, "zz1122334455"));
    EXPECT_EQ(Stored("key.1.1"), std::string("00112233445566778899aabbccddeeff00112200") + "\n");
}

TEST_F(LanPefE2E, RefusedKeyIsAFailure)
{
    Kivctl({"fault", "add", "HBRIDGESetChannelSecurityKeys", "cc=c1", "2"});
    RunResult r = Korvex({"config", "-g", "cfgIpmiLan", "-o", "cfgIpmiEncryptionKey", kKey38});
    EXPECT_NE(r.status, 0);
    EXPECT_FALSE(Has(r.out + r.err, "aabbcc"));
    r = Korvex({"getconfig", "-g", "cfgIpmiLan", "-o", "cfgIpmiEncryptionKey"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Kivctl({"log"}).find("\"key\":\"00"), std::string::npos);
}

TEST_F(LanPefE2E, OnlyDisplayableFiltersHaveAnIndex)
{
    Kivctl({"state", "set", "pef.6.1", Filter(1, 0x03, 0x10, 0x01, 0x01)});
    Kivctl({"state", "set", "pef.6.2", Filter(2, 0x01, 0x04, 0x04, 0x01)});   // normal: not shown
    Kivctl({"state", "set", "pef.6.3", Filter(3, 0x01, 0x08, 0x29, 0x6F)});
    Kivctl({"state", "del", "pef.6.4"});                                      // the table ends here
    Expect({"getconfig", "-g", "cfgIpmiPef", "-i", "2", "-o", "cfgIpmiPefName"}, 0, "",
           "Battery Warning Assert Filter\n");
    Expect({"getconfig", "-g", "cfgIpmiPef", "-i", "3"}, 8,
           "ERROR: The specified object at index 3 does not exist.\n", "");
    Expect({"getconfig", "-g", "cfgIpmiPef", "-i", "1"}, 0, "",
           "# cfgIpmiPefIndex=1\ncfgIpmiPefEnable=1\n# cfgIpmiPefName=Temperature Critical Assert Filter\n"
           "cfgIpmiPefAction=1\n");

    Kivctl({"log", "--clear"});
    Expect({"config", "-g", "cfgIpmiPef", "-o", "cfgIpmiPefAction", "-i", "1", "2"}, 0, "", kModified);
    EXPECT_EQ(Stored("pef.6.1").substr(0, 6), "018005");   // alerts kept, reset added, power down dropped
    std::string log = Kivctl({"log"});
    size_t writes = 0;
    for (size_t at = log.find("HBRIDGESetPEFConfiguration"); at != std::string::npos;
         at = log.find("HBRIDGESetPEFConfiguration", at + 1)) {
        ++writes;
    }
    EXPECT_EQ(writes, 1u);
    Expect({"getconfig", "-g", "cfgIpmiPef", "-i", "2", "-o", "cfgIpmiPefAction"}, 0, "", "0\n");
    Expect({"config", "-g", "cfgIpmiPef", "-o", "cfgIpmiPefEnable", "-i", "2", "0"}, 0, "", kModified);
    EXPECT_EQ(Stored("pef.6.3").substr(0, 6), "038000");
    EXPECT_EQ(Stored("pef.6.2").substr(0, 6), "028001");
    // A refused write is reported.
    Kivctl({"fault", "add", "HBRIDGESetPEFConfiguration", "cc=c1", "1"});
    RunResult r = Korvex({"config", "-g", "cfgIpmiPef", "-o", "cfgIpmiPefAction", "-i", "1", "3"});
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(Stored("pef.6.1").substr(0, 6), "018005");
}

TEST_F(LanPefE2E, SavedFiltersAndKeyLoadBack)
{
    Kivctl({"type", "0x00"});
    ASSERT_EQ(Korvex({"config", "-g", "cfgIpmiLan", "-o", "cfgIpmiEncryptionKey", kKey38}).status, 0);
    ASSERT_EQ(Korvex({"config", "-g", "cfgIpmiPef", "-o", "cfgIpmiPefAction", "-i", "7", "3"}).status, 0);
    std::string a = files.file("a.cfg"), b = files.file("b.cfg");
    RunResult r = Korvex({"getconfig", "-f", a});
    ASSERT_EQ(r.status, 0) << r.err;
    struct stat info {};
    ASSERT_EQ(stat(a.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::string saved = ReadFile(a);
    EXPECT_TRUE(Has(saved, std::string("cfgIpmiEncryptionKey=") + kKeyShown + "\n"));
    EXPECT_TRUE(Has(saved, "[cfgIpmiPef]\n# cfgIpmiPefIndex=7\ncfgIpmiPefEnable=1\n"
                           "# cfgIpmiPefName=Temperature Critical Assert Filter\ncfgIpmiPefAction=3\n\n"))
        << saved;
    EXPECT_TRUE(Has(saved, "[cfgIpmiPef]\n# cfgIpmiPefIndex=22\n")) << saved;
    EXPECT_FALSE(Has(saved, "cfgIpmiPefIndex=23"));

    ASSERT_EQ(Korvex({"config", "-g", "cfgIpmiLan", "-o", "cfgIpmiEncryptionKey", "ff"}).status, 0);
    ASSERT_EQ(Korvex({"config", "-g", "cfgIpmiPef", "-o", "cfgIpmiPefAction", "-i", "7", "0"}).status, 0);
    r = Korvex({"config", "-f", a});
    EXPECT_EQ(r.status, 0) << r.err;
    Expect({"getconfig", "-g", "cfgIpmiLan", "-o", "cfgIpmiEncryptionKey"}, 0, "", std::string(kKeyShown) + "\n");
    Expect({"getconfig", "-g", "cfgIpmiPef", "-i", "7", "-o", "cfgIpmiPefAction"}, 0, "", "3\n");
    r = Korvex({"getconfig", "-f", b});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(b), saved);
    // -p keeps the key out of the file once it is loaded.
    r = Korvex({"config", "-f", a, "-p"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(Has(ReadFile(a), "cfgIpmiEncryptionKey"));
}

}  // namespace
