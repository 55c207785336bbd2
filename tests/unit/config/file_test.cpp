// Configuration files: the save, the reader, the two-pass load and the
// password removal.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

// Entries come back in the order readdir gives them, which is not sorted, so callers compare
// against a single name or only the count. A directory that cannot be opened gives an empty list,
// not an error.
std::vector<std::string> Listing(const std::string& dir)
{
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    // The condition tests d on each turn because readdir must not be given a null pointer; with d
    // null the loop ends before its first pass.
    while (dirent* e = d != nullptr ? readdir(d) : nullptr) {
        std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    if (d != nullptr) closedir(d);
    return names;
}

// Each test gets its own directory and a Kiv seeded with known values. Tests that need other
// values call Hold again for the same object, or change the objects maps directly.
class ConfigFile : public ConfigTest {
protected:
    TempDir dir;
    // Must stay declared after dir: members are initialized in declaration order, and this
    // initializer calls dir.file().
    std::string file = dir.file("kiv.cfg");

    // The base set-up has to run first, so that what it prepares is in place before Hold and
    // Define are called here.
    void SetUp() override
    {
        ConfigTest::SetUp();
        // A Kiv with the web server group and two users.
        Hold("OEM_QARN_Webserver", "Enabled", "1", CIM_TYPE_BOOLEAN);
        Hold("OEM_QARN_Webserver", "HttpPortNumber", "80", CIM_TYPE_UINT16);
        Hold("OEM_QARN_Webserver", "HttpsPortNumber", "443", CIM_TYPE_UINT16);
        // All 16 slots answer for UserID and UserName, but the name is empty except in slot 1
        // ("root") and slot 3 ("ops"). A save therefore has to tell used slots from unused ones by
        // what they hold, not by whether they can be read.
        for (int i = 1; i <= 16; ++i) {
            std::string slot = "OEM_QARN_User.UserID=" + std::to_string(i);
            Hold(slot, "UserID", std::to_string(i), CIM_TYPE_UINT8, {"Read"});
            Hold(slot, "UserName", i == 1 ? "root" : i == 3 ? "ops" : "");
        }
        // The password is defined for the class as a whole, write-only and without a value, so a
        // save has nothing to show for it but the mask.
        Define("OEM_QARN_User", "Password", CIM_TYPE_STRING, {"Write"});
        Hold("OEM_QARN_User.UserID=1", "Enabled", "1", CIM_TYPE_BOOLEAN);
        Hold("OEM_QARN_User.UserID=3", "Enabled", "1", CIM_TYPE_BOOLEAN);
    }

    // Replaces the fixture's file with content, runs config on it and returns the exit status. The
    // options are taken by value because "-f" and the path are put in front of them: {"-c"}
    // becomes {"-f", file, "-c"}. A test that needs the path to be absent must call Config itself,
    // since this helper creates the file.
    int Load(const std::string& content, std::vector<std::string> options, Output* o)
    {
        WriteFile(file, content);
        options.insert(options.begin(), {"-f", file});
        return Config(options, o);
    }
};

TEST_F(ConfigFile, SaveWritesOneSectionPerShownSlotMode0600)
{
    // The earlier file has wider permissions and other text, so the checks below show that neither
    // its mode nor its content survives the save.
    WriteFile(file, "old content that is longer than the new\n");
    chmod(file.c_str(), 0644);
    Output o;
    EXPECT_EQ(Getconfig({"-f", file}, &o), 0);
    EXPECT_EQ(WithoutProgress(o.out), "KIV configuration saved to file successfully\n");
    EXPECT_EQ(o.err, "");
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    // The mask drops the file type bits of st_mode and leaves the permission bits, which must
    // allow the owner alone to read and write.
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
    // The list of reads is searched as well as the file, because a save that read the password and
    // then printed the mask would leave the same text in the file.
    for (const std::string& read : objects.reads) {
        EXPECT_EQ(read.find("#Password"), std::string::npos);
    }
    EXPECT_EQ(file_flag_getconfig, 0);

    // A group filter writes that group alone.
    EXPECT_EQ(Getconfig({"-f", file, "-g", "CFGKIVTUNING"}, &o), 0);
    // The whole content is compared, so the user sections of the earlier save must be gone too.
    // The group was given in capitals and still matched, while the header is written in the
    // table's own spelling.
    EXPECT_EQ(ReadFile(file), "[cfgKivTuning]\ncfgKivTuneWebserverEnable=1\ncfgKivTuneHttpPort=80\ncfgKivTuneHttpsPort=443\n\n");
}

TEST_F(ConfigFile, AFailedSaveLeavesTheEarlierFileAndNeverFollowsALink)
{
    const std::string earlier = "[cfgKivTuning]\ncfgKivTuneHttpPort=8080\n\n";
    WriteFile(file, earlier);
    // One unreadable object in user slot 3 is enough to fail the save, although the slots before
    // it and the web server group can be read.
    objects.readStatus["OEM_QARN_User.UserID=3#Enabled"] = CIM_FAILED;
    Output o;
    EXPECT_EQ(Getconfig({"-f", file}, &o), 1);
    EXPECT_EQ(o.err, "ERROR: Failed to get object value.\n");
    EXPECT_EQ(o.out.find("successfully"), std::string::npos);
    EXPECT_EQ(ReadFile(file), earlier);
    // The listing also shows that no working copy is left beside the file after the failure.
    EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"kiv.cfg"});
    // Nor is a file created where none was.
    std::string fresh = dir.file("fresh.cfg");
    EXPECT_EQ(Getconfig({"-f", fresh}, &o), 1);
    EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"kiv.cfg"});

    // Reads succeed again from here on, so the failures below can come from the path alone.
    objects.readStatus.clear();
    std::string target = dir.file("target");
    WriteFile(target, "keep\n");
    std::string link = dir.file("link.cfg");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    EXPECT_EQ(Getconfig({"-f", link}, &o), 1);
    EXPECT_EQ(o.err, "ERROR: Unable to open file " + link + " for writing\n");
    EXPECT_EQ(ReadFile(target), "keep\n");
    struct stat info {};
    // lstat looks at the link itself. stat would follow it and report on the target, and could not
    // show that the link is still a link.
    ASSERT_EQ(lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    // A directory is no file to replace, nor is a path whose directory is missing.
    for (const std::string& bad : {dir.path(), dir.file("none/kiv.cfg")}) {
        EXPECT_EQ(Getconfig({"-f", bad}, &o), 1) << bad;
        EXPECT_EQ(o.err, "ERROR: Unable to open file " + bad + " for writing\n");
    }
    // The three entries are kiv.cfg, target and link.cfg; neither fresh.cfg nor a working copy has
    // been added by the failed saves.
    EXPECT_EQ(Listing(dir.path()).size(), 3u);
}

// Values the reader would not load back as they are: named on standard
// error, left out, and the save fails after writing the rest; every other
// value comes back unchanged.
TEST_F(ConfigFile, ValuesTheFileCannotCarryAreNamedAndLeftOut)
{
    const std::string longValue(240, 'b');
    // The name with its "=" takes 26 characters, so this value has 229 and the saved line is
    // exactly 255, the longest the reader takes. The 240 characters of longValue would make a line
    // of 266.
    const std::string fits(255 - std::string("cfgRhostsSmtpServerIpAddr=").size(), 'c');
    // Each value would change on the way back: text after ";" is taken for a note, blanks at
    // either end are trimmed, and a line feed would open a section of its own. The last one looks
    // like the mask of a write-only object. A "#" is refused at the front, but the list further
    // down shows that one inside a value is carried.
    for (const std::string& bad : {std::string("a;b"), std::string("#host"), std::string(" spaced"),
                                   std::string("trailing "), std::string("tab\tbed"), std::string("line\n[cfgSerial]"),
                                   longValue, std::string("******** (Write-Only)")}) {
        Hold("OEM_QARN_SMTP", "ServerIpAddress", bad);
        Output o;
        EXPECT_EQ(Getconfig({"-f", file}, &o), 1) << bad;
        EXPECT_EQ(o.err,
                  "ERROR: The value of object cfgRhostsSmtpServerIpAddr in group cfgRemoteHosts cannot be saved "
                  "unchanged; it is left out of the file.\n"
                  "ERROR: The KIV configuration was saved to file " +
                      file + " without the objects named above.\n")
            << bad;
        std::string saved = ReadFile(file);
        EXPECT_EQ(saved.find("cfgRhostsSmtpServerIpAddr"), std::string::npos) << saved;
        // No other object of this group has a value to save here, so leaving the one out must drop
        // the section header as well.
        EXPECT_EQ(saved.find("[cfgRemoteHosts]"), std::string::npos);
        EXPECT_NE(saved.find("[cfgKivTuning]\ncfgKivTuneWebserverEnable=1\n"), std::string::npos);
        // Unlike a failed read, which keeps the earlier file, this failure still puts the new file
        // in place; no working copy may remain after it either.
        EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"kiv.cfg"});
    }
    // These sit just inside the rules: an "=" in the value, since a line is split at its first
    // one, a blank between words, bytes above the ASCII range, and a line of full length.
    for (const std::string& good : {std::string("mail=relay#1"), std::string("x y"), std::string("h\xc3\xa9"), fits}) {
        Hold("OEM_QARN_SMTP", "ServerIpAddress", good);
        Output o;
        EXPECT_EQ(Getconfig({"-f", file}, &o), 0) << good << o.err;
        Hold("OEM_QARN_SMTP", "ServerIpAddress", "changed.example.test");   // what the Kiv holds is not sent
        // Cleared so that the search below can find only what this load sent, not a write of an
        // earlier turn.
        objects.writes.clear();
        EXPECT_EQ(Config({"-f", file}, &o), 0) << good << o.err;
        EXPECT_NE(std::find(objects.writes.begin(), objects.writes.end(), "OEM_QARN_SMTP#ServerIpAddress=" + good),
                  objects.writes.end())
            << good;
    }
}
TEST_F(ConfigFile, PeltaKivsLeaveGroupsOut)
{
    Hold("OEM_QARN_KIV", "Name", "Pelta");
    Hold("OEM_QARN_KIV", "FirmwareVersion", "02.10");
    // All 22 filters can be read, so a save that stops after index 9 does so by a rule for this
    // Kiv and not because a read failed.
    for (int i = 1; i <= 22; ++i) {
        Hold("OEM_QARN_PEF.FilterIndex=" + std::to_string(i), "FilterIndex", std::to_string(i));
    }
    Hold("OEM_QARN_LDAP", "Enabled", "1", CIM_TYPE_BOOLEAN);
    Output o;
    EXPECT_EQ(Getconfig({"-f", file}, &o), 0);
    std::string saved = ReadFile(file);
    EXPECT_NE(saved.find("cfgIpmiPefIndex=9\n"), std::string::npos);
    // The line feed in the search text ends the number, so that index 10 is matched as a whole
    // value.
    EXPECT_EQ(saved.find("cfgIpmiPefIndex=10\n"), std::string::npos);
    EXPECT_EQ(saved.find("[cfgLDAP]"), std::string::npos);
    // Only the firmware version changes between the two saves: at 02.10 the LDAP group is left out
    // although its value can be read, at 02.20 it is written.
    objects.values["OEM_QARN_KIV#FirmwareVersion"] = "02.20";
    EXPECT_EQ(Getconfig({"-f", file}, &o), 0);
    EXPECT_NE(ReadFile(file).find("[cfgLDAP]\ncfgLdapEnable=1\n"), std::string::npos);
}

TEST(ConfigReader, CommentsBlanksAndWriteOnlyLines)
{
    TempDir dir;
    std::string path = dir.file("in.cfg");
    // The physical lines matter here, because each key records the number of its own line.
    // Comments and blank lines count too: cfgEmpty is the tenth line although it is only the
    // fourth key. A commented "object=value" is read as a key, but one carrying the write-only
    // mask is not, nor is anything behind a ";".
    WriteFile(path,
              "\xEF\xBB\xBF" "# a note ahead = of the sections\n"
              "[ ##cfgSerial  ]\r\n"
              "cfgNicEnable = 1\n"
              "\tcfgSerialBaudRate\t=\t57600 ; a note\n"
              "; cfgIgnored=1\n"
              "#;cfgIgnoredToo=1\n"
              "# cfgSerialHistorySize=8192\n"
              "# cfgUserAdminPassword=******** (Write-Only)\n"
              "   \n"
              "cfgEmpty=\n"
              "[cfgUserAdmin]\n"
              "# cfgUserAdminIndex=3\n");
    IniFile* tree = nullptr;
    // The check is an ASSERT because the tree is followed below. After a successful open the
    // caller holds the tree and gives it back with inifileClose.
    ASSERT_EQ(KorvexIniFileOpen(path.c_str(), &tree), 0u);
    ASSERT_EQ(tree->sectionCount, 2u);
    IniSection* serial = tree->firstSection;
    EXPECT_STREQ(serial->name, "cfgSerial");
    EXPECT_EQ(serial->lineNumber, 2u);
    // Name, value and line number are joined into one string per key, so a single comparison
    // covers the order, the contents and the absence of further keys.
    std::vector<std::string> keys;
    for (IniKey* k = serial->firstKey; k != nullptr; k = k->next) {
        keys.push_back(std::string(k->name) + "=" + k->value + "@" + std::to_string(k->lineNumber));
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"cfgNicEnable=1@3", "cfgSerialBaudRate=57600@4",
                                              "cfgSerialHistorySize=8192@7", "cfgEmpty=@10"}));
    EXPECT_STREQ(serial->next->firstKey->value, "3");
    inifileClose(tree);

    // The variable still holds the pointer of the tree just closed, so the null check proves that
    // a failed open overwrites it. Callers can then not use a stale tree by mistake.
    EXPECT_EQ(KorvexIniFileOpen(dir.file("missing").c_str(), &tree), 1u);
    EXPECT_EQ(tree, nullptr);
    EXPECT_EQ(KorvexIniFileOpen(std::string(256, 'p').c_str(), &tree), 1u);
    // An array and not a pointer to a literal, because the text is trimmed in place. Blanks and
    // "#" go from the front in any mixture, up to the first other character; the "# " after the x
    // stays.
    char text[] = " ## #x# ";
    KivIniFileTrimLeft(text);
    EXPECT_STREQ(text, "x# ");
}

// A line nothing of which could be applied refuses the file, naming it: an
// object ahead of the first section, a line that is no section, object or
// comment; so does a file without any section. A byte-order mark is no
// part of the first line.
TEST(ConfigReader, LinesThatCannotBeAppliedRefuseTheFile)
{
    TempDir dir;
    std::string path = dir.file("in.cfg");
    // The byte-order mark is a literal of its own in the second row: a hexadecimal escape takes
    // every hex digit that follows, so "\xBF" joined to "cfg" would swallow the "cf".
    struct Case {
        std::string text;
        uint32_t status;
    } cases[] = {
        {"cfgNicEnable=1\n[cfgSerial]\ncfgA=1\n", KORVEX_INI_ERR_OUTSIDE_SECTION},
        {"\xEF\xBB\xBF" "cfgNicEnable=1\n", KORVEX_INI_ERR_OUTSIDE_SECTION},
        {"[cfgSerial]\ncfgA=1\ncfgSerialBaudRate 57600\n", KORVEX_INI_ERR_STRAY_LINE},
        {"[cfgSerial\ncfgA=1\n", KORVEX_INI_ERR_STRAY_LINE},
        {"# only notes\n\n; and more\n", KORVEX_INI_ERR_NO_SECTION},
        {"", KORVEX_INI_ERR_NO_SECTION},
    };
    for (const Case& c : cases) {
        WriteFile(path, c.text);
        // A pointer that is not null and is not followed. Starting from null, the check below
        // would pass even if the open left the variable alone.
        IniFile* tree = reinterpret_cast<IniFile*>(1);
        EXPECT_EQ(KorvexIniFileOpen(path.c_str(), &tree), c.status) << c.text;
        EXPECT_EQ(tree, nullptr);
    }
    WriteFile(path, "\xEF\xBB\xBF" "[cfgSerial]\ncfgA=1\n");
    IniFile* tree = nullptr;
    ASSERT_EQ(KorvexIniFileOpen(path.c_str(), &tree), 0u);
    EXPECT_STREQ(tree->firstSection->name, "cfgSerial");
    inifileClose(tree);
}

// Found by fuzz_configfile: a saved "# object=value" line longer than 255
// characters was read in two pieces, its value cut and its tail taken for
// another line. A name or value the tree cannot hold refuses the file.
TEST(ConfigReader, LinesAreReadWholeAndALongerOneRefusesTheFile)
{
    // A saved read-only line of 255 characters comes back whole; one
    // character more is never cut into a line and a tail of its own.
    TempDir dir;
    std::string path = dir.file("in.cfg");
    const std::string head = "# cfgSmtpServerAddressWithALongName=";
    // The head has 36 characters and the value 200 + 2 + 17 = 219, which makes 255 together. The
    // "=" inside the value would let a tail cut off behind position 200 pass for a line with a
    // name and a value.
    const std::string value = std::string(200, 'v') + "=x" + std::string(255 - head.size() - 202, 'w');
    WriteFile(path, "[cfgSmtp]\n" + head + value + "\n\n");
    IniFile* tree = nullptr;
    ASSERT_EQ(KorvexIniFileOpen(path.c_str(), &tree), 0u);
    ASSERT_EQ(tree->sectionCount, 1u);
    // A tail read as a line of its own would show up here as a second key.
    ASSERT_EQ(tree->firstSection->keyCount, 1u);
    EXPECT_STREQ(tree->firstSection->firstKey->value, value.c_str());
    inifileClose(tree);

    // The first file is the line above with one character more. The others go over the limit in a
    // name, in a section header and in trailing blanks, which count although they would be
    // trimmed. Three of them have a good object ahead of the long line, and that must not be
    // handed out either.
    for (const std::string& file : {"[cfgSmtp]\n" + head + value + "w\n",
                                    "[cfgSerial]\ncfgA=1\n" + std::string(256, 'n') + "=1\n",
                                    "[cfgSerial]\ncfgA=1\n[" + std::string(256, 's') + "]\n",
                                    "[cfgSerial]\ncfgA=1 " + std::string(5000, ' ') + "\n"}) {
        WriteFile(path, file);
        tree = reinterpret_cast<IniFile*>(1);
        EXPECT_EQ(KorvexIniFileOpen(path.c_str(), &tree), static_cast<uint32_t>(INI_ERR_LINE_TOO_LONG));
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
    // The three are both port numbers and Enabled of user 3. Skipping user 1 does not fail the
    // load, so a file saved from a Kiv, which contains that user, can be loaded again.
    EXPECT_EQ(objects.validated.size(), 3u);   // the Kiv's own user is skipped, read-only objects too

    EXPECT_EQ(Load(content, {}, &o), 0);
    // Standard output is no terminal here: the closing line alone.
    EXPECT_EQ(o.out, "KIV configuration from file completed successfully\n");
    // The writes follow the order of the file, with the blanks around "=" trimmed from the second
    // port. The user's index came from a commented line and still picked the instance UserID=3.
    EXPECT_EQ(objects.writes, (std::vector<std::string>{"OEM_QARN_Webserver#HttpPortNumber=8080",
                                                        "OEM_QARN_Webserver#HttpsPortNumber=8443",
                                                        "OEM_QARN_User.UserID=3#Enabled=0"}));
    EXPECT_EQ(file_flag, 0);
    EXPECT_EQ(context.scratchFileMode, 1u);

    // A file with nothing to apply is not a configuration that loaded.
    EXPECT_EQ(Load("", {}, &o), KORVEX_BAD_CONFIG_FILE);
    EXPECT_EQ(WithoutProgress(o.out), "");
}

TEST_F(ConfigFile, LoadFailures)
{
    Output o;
    // Config is called directly because Load would create a file first.
    EXPECT_EQ(Config({"-f", dir.file("missing.cfg")}, &o), 17);
    EXPECT_EQ(o.err, "ERROR: Unable to open file.\n");

    // The number in the message is that of the section header, the fourth line, not of the object
    // below it: the index is a demand on the section as a whole. The text goes to standard output.
    EXPECT_EQ(Load("[cfgKivTuning]\ncfgKivTuneHttpPort=1\n\n[cfgUserAdmin]\ncfgUserAdminEnable=1\n", {}, &o), 1);
    EXPECT_EQ(WithoutProgress(o.out), "Object UserID in cfgUserAdmin group must be specified. Line: [4]\n");
    EXPECT_TRUE(objects.writes.empty());   // the validation pass stops before anything is set

    // The user group has 16 slots, so 17 is refused with a status of its own before anything is
    // set.
    EXPECT_EQ(Load("[cfgUserAdmin]\ncfgUserAdminIndex=17\ncfgUserAdminEnable=1\n", {}, &o), 13);
    EXPECT_EQ(o.err, "ERROR: No indexes are available to configure additional groups.\n");

    objects.validateStatus = CIM_INVALID_PARAMETER;
    Define("OEM_QARN_User", "Password", CIM_TYPE_STRING, {"Write"});
    // The message about a refused value repeats the value, but a password is masked in it, so the
    // plain text does not reach the terminal or a log.
    EXPECT_EQ(Load("[cfgUserAdmin]\ncfgUserAdminIndex=3\ncfgUserAdminPassword=s3cret\n", {}, &o), 5);
    EXPECT_EQ(o.err,
              "ERROR: Invalid value in config file. \nGroup: cfgUserAdmin, Object: cfgUserAdminPassword, Value: "
              "\"********\", Line [3]\n");
    EXPECT_EQ(o.err.find("s3cret"), std::string::npos);
    // Validation has to pass again, or the next load would stop before its set pass and never
    // reach the setter.
    objects.validateStatus = CIM_OK;

    // A refused setter does not stop the set pass: each refusal is named,
    // the rest is tried, and the end fails.
    objects.setStatus = CIM_FAILED;
    EXPECT_EQ(Load("[cfgKivTuning]\ncfgKivTuneHttpPort=81\ncfgKivTuneHttpsPort=444\n", {}, &o), 1);
    // Refused attempts are recorded as writes too. The loads before this one stopped in
    // validation, so the two entries are the two ports of this file.
    EXPECT_EQ(objects.writes.size(), 2u);
    const std::string refused =
        "ERROR: Failed to set the object value. \nPossible reason may be that Local Configuration using "
        "KORVEX is disabled.\n";
    EXPECT_EQ(o.err, refused + refused + "ERROR: One or more objects in the configuration file could not be configured.\n");
    EXPECT_EQ(WithoutProgress(o.out).find("successfully"), std::string::npos);
}

// The reader takes whole lines of text or refuses the file: nothing of it
// is validated or set.
TEST_F(ConfigFile, ALineTheReaderCannotTakeRefusesTheWholeFile)
{
    const std::string longLine = "cfgKivTuneHttpsPort=" + std::string(236, '4');   // 256 characters
    // The NUL is built with std::string(1, '\0') because a literal ends at its first NUL when it
    // is turned into a string. In the second row the long line ends with the file and has no line
    // end at all; in the last, a carriage return without a line feed is a control character, not a
    // line end.
    struct Case {
        std::string content;
        std::string err;
    } cases[] = {
        {"[cfgKivTuning]\ncfgKivTuneHttpPort=81\n" + longLine + "\n",
         "ERROR: Line 3 of file " + file + " is longer than 255 characters; the file was not loaded.\n"},
        {"[cfgKivTuning]\r\ncfgKivTuneHttpPort=81\r\n" + longLine,
         "ERROR: Line 3 of file " + file + " is longer than 255 characters; the file was not loaded.\n"},
        {"[cfgKivTuning]\ncfgKivTuneHttpPort=8" + std::string(1, '\0') + "1\n",
         "ERROR: Line 2 of file " + file + " holds a control character; the file was not loaded.\n"},
        {"[cfgKivTuning]\ncfgKivTuneHttpPort=81\rcfgKivTuneSshPort=2\n",
         "ERROR: Line 2 of file " + file + " holds a control character; the file was not loaded.\n"},
    };
    for (const Case& c : cases) {
        Output o;
        EXPECT_EQ(Load(c.content, {}, &o), 17);
        EXPECT_EQ(o.err, c.err);
        EXPECT_EQ(o.out, "");
        // The port ahead of the bad line is valid, yet it is not even validated: the file is read
        // to its end before the first object is looked at.
        EXPECT_TRUE(objects.validated.empty());
        EXPECT_TRUE(objects.writes.empty());
        IniFile* tree = reinterpret_cast<IniFile*>(&o);
        // The reader answers 12 for a long line and for a control character alike, while the
        // command turns it into its own status 17 and a message that tells the two apart.
        EXPECT_EQ(KorvexIniFileOpen(file.c_str(), &tree), 12u);
        EXPECT_EQ(tree, nullptr);
    }
    // 255 characters are a whole line, with either line end.
    const std::string fits = "cfgKivTuneHttpsPort=" + std::string(231, ' ') + "4443";
    ASSERT_EQ(fits.size(), 255u);
    Output o;
    EXPECT_EQ(Load("[cfgKivTuning]\r\n" + fits + "\r\n", {}, &o), 0) << o.err;
    EXPECT_EQ(objects.writes, std::vector<std::string>{"OEM_QARN_Webserver#HttpsPortNumber=4443"});

    // Not a regular file: no file to load.
    EXPECT_EQ(Config({"-f", dir.path()}, &o), 17);
    EXPECT_EQ(o.err, "ERROR: Unable to open file.\n");
}

TEST_F(ConfigFile, RefusedObjectsLetTheLoadGoOnButFailIt)
{
    // With DHCP on, the address may not be changed; the loads below differ in whether the file
    // asks for the address already held.
    Hold("OEM_QARN_NIC", "DhcpEnabled", "1", CIM_TYPE_BOOLEAN);
    Hold("OEM_QARN_NIC", "IpAddress", "10.0.0.9");
    Output o;
    // The address the Kiv already holds is no refusal: a saved file loads back.
    EXPECT_EQ(Load("[cfgLanNetworking]\ncfgNicIpAddress=10.0.0.9\n[cfgKivTuning]\ncfgKivTuneHttpPort=82\n", {}, &o), 0);
    EXPECT_EQ(WithoutProgress(o.out), "KIV configuration from file completed successfully\n");
    EXPECT_EQ(objects.writes, std::vector<std::string>{"OEM_QARN_Webserver#HttpPortNumber=82"});

    objects.writes.clear();
    // The new address is refused, the port after it is still set, and the status 12 of the refusal
    // is kept to the end instead of being replaced by the later success.
    EXPECT_EQ(Load("[cfgLanNetworking]\ncfgNicIpAddress=10.0.0.7\n[cfgKivTuning]\ncfgKivTuneHttpPort=83\n", {}, &o), 12);
    EXPECT_EQ(o.err, "ERROR: One or more objects in the configuration file could not be configured.\n");
    EXPECT_EQ(objects.writes, std::vector<std::string>{"OEM_QARN_Webserver#HttpPortNumber=83"});
    EXPECT_EQ(WithoutProgress(o.out).find("successfully"), std::string::npos);
    // The DHCP rule is applied under -c as well, so a file that could not be loaded in full is not
    // called valid.
    EXPECT_EQ(Load("[cfgLanNetworking]\ncfgNicIpAddress=10.0.0.7\n", {"-c"}, &o), 12);
    EXPECT_EQ(WithoutProgress(o.out).find("is valid"), std::string::npos);
}

TEST_F(ConfigFile, PasswordRemovalReplacesTheFileWhole)
{
    // Five lines have to go: the plain password, its two commented forms with "#" and ";", the one
    // with tabs around the name and a carriage return, and the encryption key. The last line has
    // no line feed, and the result must not gain one.
    const std::string content =
        "[cfgUserAdmin]\n"
        "cfgUserAdminIndex=3\n"
        "cfgUserAdminPassword=s3cret\n"
        "# cfgUserAdminPassword=******** (Write-Only)\n"
        ";cfgLdapBindPassword=old\n"
        "cfgUserAdminEnable=1\n"
        "\tcfgLdapBindPassword\t = x\r\n"
        "[cfgIpmiLan]\n"
        "cfgIpmiEncryptionKey=00112233\n"
        "cfgRhostsSmtpServerIpAddr=smtp.password-reset.example.com\n"
        "; the password lines go\n"
        "cfgIpmiLanEnable=1 ; a password note";
    WriteFile(file, content);
    EXPECT_EQ(KorvexConfigRemovePasswordsFromFile(file.c_str()), 0u);
    // Only lines that name a password or key object go; values and notes
    // that mention the word stay.
    const std::string kept =
        "[cfgUserAdmin]\ncfgUserAdminIndex=3\ncfgUserAdminEnable=1\n[cfgIpmiLan]\n"
        "cfgRhostsSmtpServerIpAddr=smtp.password-reset.example.com\n; the password lines go\n"
        "cfgIpmiLanEnable=1 ; a password note";
    EXPECT_EQ(ReadFile(file), kept);
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    // The copy that replaces the file is private to its owner, whatever mode the file had before.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"kiv.cfg"});

    // Nothing to remove: the file stays as it is, nothing is left beside it.
    EXPECT_EQ(KorvexConfigRemovePasswordsFromFile(file.c_str()), 0u);
    EXPECT_EQ(ReadFile(file), kept);
    EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"kiv.cfg"});

    EXPECT_EQ(KorvexConfigRemovePasswordsFromFile(dir.file("missing").c_str()), 17u);
    EXPECT_EQ(KorvexConfigRemovePasswordsFromFile(std::string(1025, 'p').c_str()), 17u);
    EXPECT_EQ(KorvexConfigRemovePasswordsFromFile(nullptr), 2u);
    std::string link = dir.file("link");
    // A link is refused, as it is for a save, even though it leads to a file that could be
    // rewritten.
    ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
    EXPECT_EQ(KorvexConfigRemovePasswordsFromFile(link.c_str()), 17u);

    // A directory that cannot take the copy: the file is kept, nothing left.
    TempDir locked;
    std::string inside = locked.file("kiv.cfg");
    WriteFile(inside, "cfgUserAdminPassword=x\n");
    // Without write permission no new entry can be made in the directory, though the file in it
    // can still be opened and read.
    chmod(locked.path().c_str(), 0500);
    // Permission bits do not hold back the superuser, so the check would have no meaning when the
    // tests run as root.
    if (geteuid() != 0) {
        Output o;
        EXPECT_EQ(Capture(&o, [&] { return static_cast<int>(KorvexConfigRemovePasswordsFromFile(inside.c_str())); }),
                  17);
        EXPECT_EQ(o.err, "ERROR: Unable to open config file for writing.\n");
        EXPECT_EQ(ReadFile(inside), "cfgUserAdminPassword=x\n");
    }
    // Write permission is given back because the entries of a directory cannot be removed without
    // it.
    chmod(locked.path().c_str(), 0700);
}

TEST_F(ConfigFile, LoadWithPRemovesPasswordsAlsoAfterAFailure)
{
    Output o;
    // The user section has no index, so validation fails with 1 before anything is set. The
    // password line is removed all the same, and the removal's success does not hide the failure.
    EXPECT_EQ(Load("[cfgKivTuning]\ncfgKivTuneHttpPort=84\n[cfgUserAdmin]\ncfgUserAdminPassword=x\n", {"-p"}, &o), 1);
    EXPECT_EQ(ReadFile(file), "[cfgKivTuning]\ncfgKivTuneHttpPort=84\n[cfgUserAdmin]\n");
}

}  // namespace
