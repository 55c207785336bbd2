// Configuration files: the save, the reader, the two-pass load and the
// password removal.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "config_fixture.h"
#include "configflags.h"
#include "inifile.h"
#include "proc.hpp"

namespace {

using configtest::ConfigTest;
using configtest::Output;
using configtest::WithoutProgress;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

std::vector<std::string> Listing(const std::string& dir)
{
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    while (dirent* e = d != nullptr ? readdir(d) : nullptr) {
        std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    if (d != nullptr) closedir(d);
    return names;
}

class ConfigFile : public ConfigTest {
protected:
    TempDir dir;
    std::string file = dir.file("kiv.cfg");

    void SetUp() override
    {
        ConfigTest::SetUp();
        // A Kiv with the web server group and two users.
        Hold("OEM_QARN_Webserver", "Enabled", "1", CIM_TYPE_BOOLEAN);
        Hold("OEM_QARN_Webserver", "HttpPortNumber", "80", CIM_TYPE_UINT16);
        Hold("OEM_QARN_Webserver", "HttpsPortNumber", "443", CIM_TYPE_UINT16);
        for (int i = 1; i <= 16; ++i) {
            std::string slot = "OEM_QARN_User.UserID=" + std::to_string(i);
            Hold(slot, "UserID", std::to_string(i), CIM_TYPE_UINT8, {"Read"});
            Hold(slot, "UserName", i == 1 ? "root" : i == 3 ? "ops" : "");
        }
        Define("OEM_QARN_User", "Password", CIM_TYPE_STRING, {"Write"});
        Hold("OEM_QARN_User.UserID=1", "Enabled", "1", CIM_TYPE_BOOLEAN);
        Hold("OEM_QARN_User.UserID=3", "Enabled", "1", CIM_TYPE_BOOLEAN);
    }

    int Load(const std::string& content, std::vector<std::string> options, Output* o)
    {
        WriteFile(file, content);
        options.insert(options.begin(), {"-f", file});
        return Config(options, o);
    }
};

TEST_F(ConfigFile, SaveWritesOneSectionPerShownSlotMode0600)
{
    WriteFile(file, "old content that is longer than the new\n");
    chmod(file.c_str(), 0644);
    Output o;
    EXPECT_EQ(Getconfig({"-f", file}, &o), 0);
    EXPECT_EQ(WithoutProgress(o.out), "KIV configuration saved to file successfully\n");
    EXPECT_EQ(o.err, "");
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::string saved = ReadFile(file);
    // Slot 1 holds the Kiv's own user and is saved; unused slots are not;
    // secrets are never read.
    EXPECT_NE(saved.find("[cfgUserAdmin]\n# cfgUserAdminIndex=1\ncfgUserAdminUserName=root\n"
                         "# cfgUserAdminPassword=******** (Write-Only)\ncfgUserAdminEnable=1\n\n"),
              std::string::npos)
        << saved;
    EXPECT_NE(saved.find("[cfgUserAdmin]\n# cfgUserAdminIndex=3\ncfgUserAdminUserName=ops\n"
                         "# cfgUserAdminPassword=******** (Write-Only)\ncfgUserAdminEnable=1\n\n"),
              std::string::npos);
    EXPECT_EQ(saved.find("cfgUserAdminIndex=2"), std::string::npos);
    EXPECT_NE(saved.find("[cfgKivTuning]\ncfgKivTuneWebserverEnable=1\ncfgKivTuneHttpPort=80\ncfgKivTuneHttpsPort=443\n\n"),
              std::string::npos);
    // A group none of whose objects are readable gets no section.
    EXPECT_EQ(saved.find("[cfgActiveDirectory]"), std::string::npos);
    for (const std::string& read : objects.reads) {
        EXPECT_EQ(read.find("#Password"), std::string::npos);
    }
    EXPECT_EQ(file_flag_getconfig, 0);

    // A group filter writes that group alone.
    EXPECT_EQ(Getconfig({"-f", file, "-g", "CFGKIVTUNING"}, &o), 0);
    EXPECT_EQ(ReadFile(file), "[cfgKivTuning]\ncfgKivTuneWebserverEnable=1\ncfgKivTuneHttpPort=80\ncfgKivTuneHttpsPort=443\n\n");
}

TEST_F(ConfigFile, SaveStopsAtAFailingGroupAndNeverFollowsALink)
{
    objects.readStatus["OEM_QARN_User.UserID=3#Enabled"] = CIM_FAILED;
    Output o;
    EXPECT_EQ(Getconfig({"-f", file}, &o), 1);
    EXPECT_EQ(o.err, "ERROR: Failed to get object value.\n");
    EXPECT_EQ(WithoutProgress(o.out).find("successfully"), std::string::npos);
    std::string saved = ReadFile(file);
    EXPECT_NE(saved.find("[cfgKivTuning]"), std::string::npos);   // before the failure
    // The file keeps what was written up to the failing object.
    EXPECT_NE(saved.find("# cfgUserAdminIndex=3\ncfgUserAdminUserName=ops\n"), std::string::npos);
    EXPECT_EQ(saved.substr(saved.find("cfgUserAdminIndex=3")).find("cfgUserAdminEnable"), std::string::npos);
    EXPECT_EQ(saved.find("[cfgUserDomain]"), std::string::npos);

    std::string target = dir.file("target");
    WriteFile(target, "keep\n");
    std::string link = dir.file("link.cfg");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    EXPECT_EQ(Getconfig({"-f", link}, &o), 1);
    EXPECT_EQ(o.err, "ERROR: Unable to open file " + link + " for writing\n");
    EXPECT_EQ(ReadFile(target), "keep\n");
}

TEST_F(ConfigFile, PeltaKivsLeaveGroupsOut)
{
    Hold("OEM_QARN_KIV", "Name", "Pelta");
    Hold("OEM_QARN_KIV", "FirmwareVersion", "02.10");
    for (int i = 1; i <= 22; ++i) {
        Hold("OEM_QARN_PEF.FilterIndex=" + std::to_string(i), "FilterIndex", std::to_string(i));
    }
    Hold("OEM_QARN_LDAP", "Enabled", "1", CIM_TYPE_BOOLEAN);
    Output o;
    EXPECT_EQ(Getconfig({"-f", file}, &o), 0);
    std::string saved = ReadFile(file);
    EXPECT_NE(saved.find("cfgIpmiPefIndex=9\n"), std::string::npos);
    EXPECT_EQ(saved.find("cfgIpmiPefIndex=10\n"), std::string::npos);
    EXPECT_EQ(saved.find("[cfgLDAP]"), std::string::npos);
    objects.values["OEM_QARN_KIV#FirmwareVersion"] = "02.20";
    EXPECT_EQ(Getconfig({"-f", file}, &o), 0);
    EXPECT_NE(ReadFile(file).find("[cfgLDAP]\ncfgLdapEnable=1\n"), std::string::npos);
}

TEST(ConfigReader, CommentsBlanksAndWriteOnlyLines)
{
    TempDir dir;
    std::string path = dir.file("in.cfg");
    WriteFile(path,
              "cfgBefore=dropped\n"
              "[ ##cfgSerial  ]\r\n"
              "cfgNicEnable = 1\n"
              "\tcfgSerialBaudRate\t=\t57600 ; a note\n"
              "; cfgIgnored=1\n"
              "#;cfgIgnoredToo=1\n"
              "# cfgSerialHistorySize=8192\n"
              "# cfgUserAdminPassword=******** (Write-Only)\n"
              "not a key line\n"
              "cfgEmpty=\n"
              "[cfgUserAdmin]\n"
              "# cfgUserAdminIndex=3\n");
    IniFile* tree = nullptr;
    ASSERT_EQ(KorvexIniFileOpen(path.c_str(), &tree), 0u);
    ASSERT_EQ(tree->sectionCount, 2u);
    IniSection* serial = tree->firstSection;
    EXPECT_STREQ(serial->name, "cfgSerial");
    EXPECT_EQ(serial->lineNumber, 2u);
    std::vector<std::string> keys;
    for (IniKey* k = serial->firstKey; k != nullptr; k = k->next) {
        keys.push_back(std::string(k->name) + "=" + k->value + "@" + std::to_string(k->lineNumber));
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"cfgNicEnable=1@3", "cfgSerialBaudRate=57600@4",
                                              "cfgSerialHistorySize=8192@7", "cfgEmpty=@10"}));
    EXPECT_STREQ(serial->next->firstKey->value, "3");
    inifileClose(tree);

    EXPECT_EQ(KorvexIniFileOpen(dir.file("missing").c_str(), &tree), 1u);
    EXPECT_EQ(tree, nullptr);
    EXPECT_EQ(KorvexIniFileOpen(std::string(256, 'p').c_str(), &tree), 1u);
    char text[] = " ## #x# ";
    KivIniFileTrimLeft(text);
    EXPECT_STREQ(text, "x# ");
}

// Found by fuzz_configfile: a saved "# object=value" line longer than 255
// characters was read in two pieces, its value cut and its tail taken for
// another line. A name or value the tree cannot hold refuses the file.
TEST(ConfigReader, LongLinesReadWholeAndOverLongTextsRefuseTheFile)
{
    TempDir dir;
    std::string path = dir.file("in.cfg");
    const std::string value = std::string(200, 'v') + "=x" + std::string(53, 'w');   // 255 characters
    WriteFile(path, "[cfgSmtp]\n# cfgSmtpServerAddressWithALongName=" + value + "\n\n");
    IniFile* tree = nullptr;
    ASSERT_EQ(KorvexIniFileOpen(path.c_str(), &tree), 0u);
    ASSERT_EQ(tree->sectionCount, 1u);
    ASSERT_EQ(tree->firstSection->keyCount, 1u);
    EXPECT_STREQ(tree->firstSection->firstKey->value, value.c_str());
    inifileClose(tree);

    struct Case {
        std::string file;
        uint32_t status;
    } cases[] = {
        {"[cfgSerial]\ncfgA=1\ncfgB=" + std::string(256, 'v') + "\n", INI_ERR_VALUE},
        {"[cfgSerial]\ncfgA=1\n" + std::string(256, 'n') + "=1\n", INI_ERR_KEY_NAME},
        {"[cfgSerial]\ncfgA=1\n[" + std::string(256, 's') + "]\n", INI_ERR_SECTION_NAME},
        {"[cfgSerial]\ncfgA=1 " + std::string(5000, ' ') + "\n", INI_ERR_LINE_TOO_LONG},
    };
    for (const Case& c : cases) {
        WriteFile(path, c.file);
        tree = reinterpret_cast<IniFile*>(1);
        EXPECT_EQ(KorvexIniFileOpen(path.c_str(), &tree), c.status);
        EXPECT_EQ(tree, nullptr) << "no part of a refused file";
    }
}

TEST_F(ConfigFile, LoadValidatesEverythingThenSets)
{
    const std::string content =
        "[cfgKivTuning]\n"
        "cfgKivTuneHttpPort=8080\n"
        "cfgKivTuneHttpsPort = 8443\n"
        "[cfgUserAdmin]\n"
        "# cfgUserAdminIndex=1\n"
        "cfgUserAdminEnable=0\n"
        "[cfgUserAdmin]\n"
        "# cfgUserAdminIndex=3\n"
        "# cfgUserAdminPassword=******** (Write-Only)\n"
        "cfgUserAdminEnable=0\n";
    Output o;
    EXPECT_EQ(Load(content, {"-c"}, &o), 0);
    EXPECT_EQ(WithoutProgress(o.out), "KIV configuration file is valid\n");
    EXPECT_TRUE(objects.writes.empty());
    EXPECT_EQ(objects.validated.size(), 3u);   // the Kiv's own user is skipped, read-only objects too

    EXPECT_EQ(Load(content, {}, &o), 0);
    EXPECT_EQ(WithoutProgress(o.out), "KIV configuration from file completed successfully\n");
    EXPECT_EQ(objects.writes, (std::vector<std::string>{"OEM_QARN_Webserver#HttpPortNumber=8080",
                                                        "OEM_QARN_Webserver#HttpsPortNumber=8443",
                                                        "OEM_QARN_User.UserID=3#Enabled=0"}));
    EXPECT_NE(o.out.find("Validating: [cfgKivTuning] cfgKivTuneHttpPort"), std::string::npos);
    EXPECT_NE(o.out.find("Configuring: [cfgUserAdmin] cfgUserAdminEnable"), std::string::npos);
    EXPECT_EQ(file_flag, 0);
    EXPECT_EQ(context.scratchFileMode, 1u);

    EXPECT_EQ(Load("", {}, &o), 0);
    EXPECT_EQ(WithoutProgress(o.out), "KIV configuration from file completed successfully\n");
}

TEST_F(ConfigFile, LoadFailures)
{
    Output o;
    EXPECT_EQ(Config({"-f", dir.file("missing.cfg")}, &o), 17);
    EXPECT_EQ(o.err, "ERROR: Unable to open file.\n");

    EXPECT_EQ(Load("[cfgKivTuning]\ncfgKivTuneHttpPort=1\n\n[cfgUserAdmin]\ncfgUserAdminEnable=1\n", {}, &o), 1);
    EXPECT_EQ(WithoutProgress(o.out), "Object UserID in cfgUserAdmin group must be specified. Line: [4]\n");
    EXPECT_TRUE(objects.writes.empty());   // the validation pass stops before anything is set

    EXPECT_EQ(Load("[cfgUserAdmin]\ncfgUserAdminIndex=17\ncfgUserAdminEnable=1\n", {}, &o), 13);
    EXPECT_EQ(o.err, "ERROR: No indexes are available to configure additional groups.\n");

    objects.validateStatus = CIM_INVALID_PARAMETER;
    Define("OEM_QARN_User", "Password", CIM_TYPE_STRING, {"Write"});
    EXPECT_EQ(Load("[cfgUserAdmin]\ncfgUserAdminIndex=3\ncfgUserAdminPassword=s3cret\n", {}, &o), 5);
    EXPECT_EQ(o.err,
              "ERROR: Invalid value in config file. \nGroup: cfgUserAdmin, Object: cfgUserAdminPassword, Value: "
              "\"********\", Line [3]\n");
    EXPECT_EQ(o.err.find("s3cret"), std::string::npos);
    objects.validateStatus = CIM_OK;

    // The set pass stops at a failing object; what came before stays set.
    objects.setStatus = CIM_FAILED;
    EXPECT_EQ(Load("[cfgKivTuning]\ncfgKivTuneHttpPort=81\ncfgKivTuneHttpsPort=444\n", {}, &o), 1);
    EXPECT_EQ(objects.writes.size(), 1u);
    EXPECT_EQ(o.err,
              "ERROR: Failed to set the object value. \nPossible reason may be that Local Configuration using "
              "KORVEX is disabled.\n");
}

TEST_F(ConfigFile, RefusedObjectsLetTheLoadGoOnButFailIt)
{
    Hold("OEM_QARN_NIC", "DhcpEnabled", "1", CIM_TYPE_BOOLEAN);
    Hold("OEM_QARN_NIC", "IpAddress", "10.0.0.9");
    Output o;
    // The address the Kiv already holds is no refusal: a saved file loads back.
    EXPECT_EQ(Load("[cfgLanNetworking]\ncfgNicIpAddress=10.0.0.9\n[cfgKivTuning]\ncfgKivTuneHttpPort=82\n", {}, &o), 0);
    EXPECT_EQ(WithoutProgress(o.out), "KIV configuration from file completed successfully\n");
    EXPECT_EQ(objects.writes, std::vector<std::string>{"OEM_QARN_Webserver#HttpPortNumber=82"});

    objects.writes.clear();
    EXPECT_EQ(Load("[cfgLanNetworking]\ncfgNicIpAddress=10.0.0.7\n[cfgKivTuning]\ncfgKivTuneHttpPort=83\n", {}, &o), 12);
    EXPECT_EQ(o.err, "ERROR: One or more objects in the configuration file could not be configured.\n");
    EXPECT_EQ(objects.writes, std::vector<std::string>{"OEM_QARN_Webserver#HttpPortNumber=83"});
    EXPECT_EQ(WithoutProgress(o.out).find("successfully"), std::string::npos);
    EXPECT_EQ(Load("[cfgLanNetworking]\ncfgNicIpAddress=10.0.0.7\n", {"-c"}, &o), 12);
    EXPECT_EQ(WithoutProgress(o.out).find("is valid"), std::string::npos);
}

TEST_F(ConfigFile, PasswordRemovalReplacesTheFileWhole)
{
    const std::string content =
        "[cfgUserAdmin]\n"
        "cfgUserAdminIndex=3\n"
        "cfgUserAdminPassword=s3cret\n"
        "# cfgUserAdminPassword=******** (Write-Only)\n"
        ";cfgLdapBindPassword=old\n"
        "cfgUserAdminEnable=1\n"
        "[cfgIpmiLan]\n"
        "cfgIpmiEncryptionKey=00112233\n"
        "cfgIpmiLanEnable=1";
    WriteFile(file, content);
    EXPECT_EQ(KorvexConfigRemovePasswordsFromFile(file.c_str()), 0u);
    EXPECT_EQ(ReadFile(file), "[cfgUserAdmin]\ncfgUserAdminIndex=3\ncfgUserAdminEnable=1\n[cfgIpmiLan]\ncfgIpmiLanEnable=1");
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"kiv.cfg"});

    // Nothing to remove: the file stays as it is, nothing is left beside it.
    EXPECT_EQ(KorvexConfigRemovePasswordsFromFile(file.c_str()), 0u);
    EXPECT_EQ(ReadFile(file), "[cfgUserAdmin]\ncfgUserAdminIndex=3\ncfgUserAdminEnable=1\n[cfgIpmiLan]\ncfgIpmiLanEnable=1");
    EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"kiv.cfg"});

    EXPECT_EQ(KorvexConfigRemovePasswordsFromFile(dir.file("missing").c_str()), 17u);
    EXPECT_EQ(KorvexConfigRemovePasswordsFromFile(std::string(1025, 'p').c_str()), 17u);
    EXPECT_EQ(KorvexConfigRemovePasswordsFromFile(nullptr), 2u);
    std::string link = dir.file("link");
    ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
    EXPECT_EQ(KorvexConfigRemovePasswordsFromFile(link.c_str()), 17u);

    // A directory that cannot take the copy: the file is kept, nothing left.
    TempDir locked;
    std::string inside = locked.file("kiv.cfg");
    WriteFile(inside, "cfgUserAdminPassword=x\n");
    chmod(locked.path().c_str(), 0500);
    if (geteuid() != 0) {
        Output o;
        EXPECT_EQ(Capture(&o, [&] { return static_cast<int>(KorvexConfigRemovePasswordsFromFile(inside.c_str())); }),
                  17);
        EXPECT_EQ(o.err, "ERROR: Unable to open config file for writing.\n");
        EXPECT_EQ(ReadFile(inside), "cfgUserAdminPassword=x\n");
    }
    chmod(locked.path().c_str(), 0700);
}

TEST_F(ConfigFile, LoadWithPRemovesPasswordsAlsoAfterAFailure)
{
    Output o;
    EXPECT_EQ(Load("[cfgKivTuning]\ncfgKivTuneHttpPort=84\n[cfgUserAdmin]\ncfgUserAdminPassword=x\n", {"-p"}, &o), 1);
    EXPECT_EQ(ReadFile(file), "[cfgKivTuning]\ncfgKivTuneHttpPort=84\n[cfgUserAdmin]\n");
}

}  // namespace
