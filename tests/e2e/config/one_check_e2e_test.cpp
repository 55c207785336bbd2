// The real korvex against the simulated Kiv in use: an object's value gets
// the same answer from config -c, from the set and from a one-object
// configuration file (checked, then loaded), and a refused value is named
// as not valid before anything is written; a check that cannot read what
// it compares with fails and writes nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "localkiv.hpp"

using testsupport::Has;
using testsupport::RunResult;

namespace {

constexpr const char* kInvalid = "ERROR: The specified object value is not valid.\n";
constexpr const char* kLocalConfig = "Local Configuration using KORVEX is disabled";
constexpr const char* kDuplicateUser =
    "ERROR: The specified user already exists. Duplicate user names are not allowed.\n";

class OneCheckE2E : public testsupport::LocalKivTest {
protected:
    testsupport::TempDir files;

    struct Row {
        const char* group;
        const char* object;
        const char* index;   // null: not indexed
        std::string value;
    };

    std::vector<std::string> Words(const Row& row, bool check)
    {
        std::vector<std::string> w{"config", "-g", row.group, "-o", row.object};
        if (row.index != nullptr) w.insert(w.end(), {"-i", row.index});
        if (check) w.push_back("-c");
        w.push_back(row.value);
        return w;
    }

    std::string Held(const Row& row)
    {
        std::vector<std::string> w{"getconfig", "-g", row.group, "-o", row.object};
        if (row.index != nullptr) w.insert(w.end(), {"-i", row.index});
        return Korvex(w).out;
    }

    std::string File(const Row& row)
    {
        std::string path = files.file(std::string(row.object) + ".cfg");
        std::ofstream out(path);
        out << "[" << row.group << "]\n";
        if (row.index != nullptr) out << row.group << "Index=" << row.index << "\n";
        out << row.object << "=" << row.value << "\n";
        return path;
    }

    // A value the object refuses: -c 5, the set 2, both with the not-valid
    // message and never the local-configuration reason; a file with it is
    // refused by its check and by its load; the Kiv keeps what it held.
    void ExpectRefused(const Row& row)
    {
        SCOPED_TRACE(std::string(row.group) + "/" + row.object + " = " +
                     (row.value.size() > 30 ? std::to_string(row.value.size()) + " characters" : row.value));
        const std::string held = Held(row);
        RunResult r = Korvex(Words(row, true));
        EXPECT_EQ(r.status, 5) << r.out << r.err;
        EXPECT_EQ(r.err, kInvalid);
        r = Korvex(Words(row, false));
        EXPECT_EQ(r.status, 2) << r.out << r.err;
        EXPECT_EQ(r.err, kInvalid);
        EXPECT_FALSE(Has(r.out + r.err, kLocalConfig));
        if (row.value.size() < 200) {   // a file line holds at most 255 characters
            const std::string file = File(row);
            // (a write-only object's value shows as stars)
            const std::string named = "Group: " + std::string(row.group) + ", Object: " + row.object + ", Value: ";
            for (bool check : {true, false}) {
                std::vector<std::string> w{"config", "-f", file};
                if (check) w.push_back("-c");
                r = Korvex(w);
                EXPECT_EQ(r.status, 5) << (check ? "-c " : "") << r.out << r.err;
                EXPECT_TRUE(Has(r.err, named)) << r.err;
            }
        }
        EXPECT_EQ(Held(row), held);
    }
};

TEST_F(OneCheckE2E, ValuesTheSettersRefuseAreRefusedEverywhere)
{
    Type("0x01");
    Kivctl({"preset", "populated"});
    const std::string a40(40, 'a'), a256(256, 'a'), a1025(1025, 'a');
    const Row rows[] = {
        {"cfgIPv6LanNetworking", "cfgIPv6Address1", nullptr, a40},
        {"cfgIPv6LanNetworking", "cfgIPv6Gateway", nullptr, a40},
        {"cfgIpmiPetIPv6", "cfgIpmiPetIPv6AlertDestIpAddr", "2", a40},
        {"cfgRemoteHosts", "cfgRhostsSmtpServerIpAddr", nullptr, a256},
        {"cfgRemoteHosts", "cfgRhostsFwUpdatePath", nullptr, a256},
        {"cfgActiveDirectory", "cfgADGcRootDomain", nullptr, a256},
        {"cfgActiveDirectory", "cfgADDcSRVLookupDomainName", nullptr, a1025},
        {"cfgServerInfo", "cfgServerFirstBootDevice", nullptr, "abc"},
        {"cfgServerPower", "cfgServerCumulativePowerClear", nullptr, "abc"},
        {"cfgServerPower", "cfgServerPeakPowerClear", nullptr, "abc"},
    };
    for (const Row& row : rows) ExpectRefused(row);
    // At the setter's own limit the IPv6 gateway is taken.
    RunResult r = Korvex(Words({"cfgIPv6LanNetworking", "cfgIPv6Gateway", nullptr, "2001:db8:0:0:0:0:0:1"}, true));
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(OneCheckE2E, PartitionAndCapValuesThroughTheMiddleware)
{
    Type("0x81");
    Kivctl({"preset", "populated"});
    Kivctl({"mw", "on"});
    const Row rows[] = {
        {"cfgNorbalPartition", "cfgNorbalPartitionAccessType", "1", "abc"},
        {"cfgNorbalPartition", "cfgNorbalPartitionAttachState", "1", "abc"},
        {"cfgNorbalPartition", "cfgNorbalPartitionEmulationType", "1", "floppy"},
        {"cfgNorbalPartition", "cfgNorbalPartitionEmulationType", "1", "cddvd"},
        {"cfgServerPower", "cfgServerPowerPCIeAllocation", nullptr, "W75"},
    };
    for (const Row& row : rows) ExpectRefused(row);
    // A value the firmware takes: its check is asked once, then it is set.
    ClearLog();
    RunResult r = Korvex(Words({"cfgServerPower", "cfgServerPowerPCIeAllocation", nullptr, "500"}, false));
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string log = Log();
    EXPECT_EQ(testsupport::Count(log, "korvex config -c -g cfgServerPower -o cfgServerPowerPCIeAllocation 500"), 1u);
    EXPECT_EQ(testsupport::Count(log, "korvex config -g cfgServerPower -o cfgServerPowerPCIeAllocation 500"), 1u);
}

TEST_F(OneCheckE2E, AUserNameInUseIsADuplicateAtTheCheckToo)
{
    Type("0x01");
    Kivctl({"preset", "populated"});
    const Row row{"cfgUserAdmin", "cfgUserAdminUserName", "4", "user3"};
    RunResult r = Korvex(Words(row, true));
    EXPECT_EQ(r.status, 14) << r.out << r.err;
    EXPECT_EQ(r.err, kDuplicateUser);
    r = Korvex(Words(row, false));
    EXPECT_EQ(r.status, 14) << r.out << r.err;
    EXPECT_EQ(r.err, kDuplicateUser);
    // Inside a file the refusal lets the load go on and is reported at its
    // end, by the check and by the load alike.
    const std::string file = File(row);
    for (bool check : {true, false}) {
        std::vector<std::string> w{"config", "-f", file};
        if (check) w.push_back("-c");
        r = Korvex(w);
        EXPECT_EQ(r.status, 14) << r.out << r.err;
    }
    EXPECT_EQ(Held(row), "user4\n");
}

TEST_F(OneCheckE2E, APortCheckThatCannotReadTheOtherPortsFails)
{
    Type("0x01");
    const Row row{"cfgKivTuning", "cfgKivTuneHttpsPort", nullptr, "22"};
    RunResult r = Korvex(Words(row, true));
    EXPECT_EQ(r.status, 14) << r.err;   // SSH holds 22
    Kivctl({"fault", "add", "HBRIDGEGetKIVExtendedConfigParameter", "cc=c1", "99", "token=0a"});
    for (bool check : {true, false}) {
        r = Korvex(Words(row, check));
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_TRUE(Has(r.err, "ERROR: Unable to perform requested operation. \n")) << r.err;
        EXPECT_FALSE(Has(r.out, "successfully")) << r.out;
    }
    Kivctl({"fault", "clear"});
    EXPECT_EQ(Held(row), "443\n");
    EXPECT_EQ(Held({"cfgKivTuning", "cfgKivTuneSshPort", nullptr, ""}), "22\n");
}

// A value the Kiv holds that its object now refuses is named and left out
// of a saved file, so that the file loads back.
TEST_F(OneCheckE2E, ASavedFileLeavesOutAValueItsObjectRefuses)
{
    Type("0x01");
    Kivctl({"preset", "populated"});
    Kivctl({"extcfg", "0x20", "0", "gateway=" + std::string(40, 'a')});
    const std::string saved = files.file("saved.cfg");
    RunResult r = Korvex({"getconfig", "-f", saved});
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(Has(r.err, "The value of object cfgIPv6Gateway in group cfgIPv6LanNetworking cannot be saved "
                           "unchanged; it is left out of the file."))
        << r.err;
    r = Korvex({"config", "-f", saved});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
}

}  // namespace
