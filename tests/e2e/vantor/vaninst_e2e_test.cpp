// End to end: vaninst as an administrator runs it, against the stand-in
// libplatsvc, libsetupinst, libmiscore and libhwprobe, with a fresh
// simulation state and install root per test.
#include <openssl/evp.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "proc.hpp"
#include "requestlog.hpp"

using testsupport::RunResult;
namespace fs = std::filesystem;

namespace {

// Tests match this text in two ways: anywhere in the output when an error on the other stream
// comes with the help, or glued to an error line to pin the exact start of the output. A change to
// the program's version or usage line has to be repeated here.
const std::string kBanner = "vaninst - Vantor instrumentation configuration utility, version 7.1.0\n"
                            "Usage: vaninst command=COMMAND [PARAMETERS...] [OPTIONS...]\n";

// Returns the digest as lower-case hex, the form the request log uses, so a test can tell which
// password reached the library although the log holds no clear text. SHA-256 sets n to 32, which
// gives 64 digits; an empty text is hashed as zero bytes.
std::string Sha256(const std::string& text) {
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(text.data(), text.size(), d, &n, EVP_sha256(), nullptr);
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    // The inner += yields the string itself, so one statement appends both digits, high half
    // first: byte 0x4F becomes "4f".
    for (unsigned int i = 0; i < n; ++i) (hex += kHex[d[i] >> 4]) += kHex[d[i] & 15];
    return hex;
}

// Run starts vaninst and Kivctl starts the simulator's control tool on the same state directory,
// which is how a fault, device or log reset made through Kivctl takes effect in the next Run. A
// test therefore arranges through Kivctl, acts through Run, then checks the output, the INI file
// and the request log. GoogleTest builds a new fixture object for each test, so nothing carries
// over between tests.
class Vaninst : public ::testing::Test {
protected:
    std::string Root() const { return state_.path() + "/root"; }
    std::string LraIni() const { return Root() + "/etc/opt/lumaret/instsvc/ini/vanlra.ini"; }

    testsupport::RunOptions Options(const std::string& libDir = testsupport::LibDir()) const {
        testsupport::RunOptions o;
        // The install root lies inside the state directory, so one temporary directory holds all
        // that a test writes. libDir can be replaced to run the program with some of its libraries
        // absent.
        o.env = {{"LD_LIBRARY_PATH", libDir}, {"KIVSIM_STATE", state_.path()}, {"PLATSVC_ROOT", Root()}};
        o.cwd = state_.path();
        return o;
    }
    // The exit status is left to the caller to judge, since many tests expect a failure.
    RunResult Run(const std::vector<std::string>& args, const std::string& libDir = testsupport::LibDir()) const {
        std::vector<std::string> argv{testsupport::BinPath("vaninst")};
        argv.insert(argv.end(), args.begin(), args.end());
        return testsupport::Run(argv, Options(libDir));
    }
    std::string Kivctl(const std::vector<std::string>& args) const {
        std::vector<std::string> argv{testsupport::BinPath("kivctl")};
        argv.insert(argv.end(), args.begin(), args.end());
        const RunResult r = testsupport::Run(argv, Options());
        // A failing control command marks the test as failed but does not stop it: GoogleTest's
        // ASSERT macros need a void function, and this one returns the output. Calls meant to fail
        // must therefore go through testsupport::Run directly.
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    }
    std::string Read(const std::string& path) const { return vantortest::ReadOrNone(path); }
    // Empty content creates the directory without the file, which gives the tests a missing INI
    // whose parent exists.
    void SeedLra(const std::string& content) const {
        fs::create_directories(fs::path(LraIni()).parent_path());
        if (!content.empty()) testsupport::WriteFile(LraIni(), content);
    }
    std::string RequestLog() const { return vantortest::RequestLog(state_.path()); }
    std::vector<std::string> Logged(const std::string& op) const { return vantortest::Logged(state_.path(), op); }
    // The failure mode of each memory device, by its connector's OID.
    std::map<unsigned, unsigned> FailModes() const {
        // Works on the text of the dump, where an object's line reads OID, type, parent and body
        // in hex. The result is keyed by the parent, so a second device under the same connector
        // would replace the first.
        std::map<unsigned, unsigned> modes;
        std::istringstream in(Kivctl({"vantor", "dm", "dump"}));
        for (std::string line; std::getline(in, line);) {
            std::istringstream words(line);
            std::string oid, type, parent, body;
            // Lines with fewer than four words, such as "ready = 1", drop out here, as do objects
            // of other types. The length test keeps the substr below from reading past a short
            // body.
            if (!(words >> oid >> type >> parent >> body) || type != "0xE1" || body.size() < 128) continue;
            // Two digits make a byte, so digits 120 to 127 are body bytes 60 to 63, the failure
            // mode word.
            const std::string le = body.substr(120, 8);
            unsigned v = 0;
            // The word is little-endian, so the bytes are taken from last to first: "1F000000" is
            // read as 00, 00, 00, 1F and gives 31.
            for (int i = 3; i >= 0; --i) v = v * 256 + std::stoul(le.substr(i * 2, 2), nullptr, 16);
            modes[std::stoul(parent)] = v;
        }
        return modes;
    }
    // Adds a memory device with the given failure mode and returns the number after the first
    // space of the tool's answer. That number is the OID of the connector, the key FailModes uses;
    // the device itself has the next OID.
    unsigned Dimm(const std::string& name, const std::string& mode) const {
        const std::string out = Kivctl({"vantor", "dm", "dimm", name, mode});
        return static_cast<unsigned>(std::stoul(out.substr(out.find(' ') + 1)));
    }

    // Holds the simulation state, the install root and the working directory of the programs that
    // the helpers start.
    testsupport::TempDir state_;
};

// ---- the table ----

TEST_F(Vaninst, CommandListHoldsTheEightCommandsInOrder) {
    const RunResult r = Run({"command=?"});
    EXPECT_EQ(r.status, 0);
    const std::vector<std::string> names = vantortest::ListedCommands(r.out);
    // Comparing whole vectors makes a missing, extra or reordered command fail alike.
    EXPECT_EQ(names, (std::vector<std::string>{"addlraprotconfig", "addlrarespconfig", "clearmemfailures",
                                               "clearthresholds", "hello", "removelraprotconfig",
                                               "removelrarespconfig", "setmasteruserpw"}));
}

// ---- setmasteruserpw ----

TEST_F(Vaninst, MasterPasswordChecksAndDecodes) {
    const std::string max = "0x" + std::string(510, '7');  // 512 characters: 255 times 'w'
    // The first argument doubles as the label in failure messages. An empty digestOf means an
    // empty password in a row with status 0, and is not looked at in the refused rows.
    struct Case {
        std::vector<std::string> args;
        std::string err;
        int status;
        std::string digestOf;  // what reached the library, when it was called
    };
    // Hex is decoded only with encoded=TRUE: "0x41" then becomes "A", and stays four plain
    // characters without it. The refused rows cover an odd digit count, a zero byte, a digit
    // outside hex and a missing 0x prefix. The length limit applies after decoding, so max passes
    // with 510 / 2 = 255 bytes and two more digits make 256.
    const std::vector<Case> cases = {
        {{"newpw=0x41", "encoded=TRUE"}, "", 0, "A"},
        {{"newpw=0X6162", "encoded=true"}, "", 0, "ab"},
        {{"newpw=0x", "encoded=TRUE"}, "", 0, ""},
        {{"newpw=plain"}, "", 0, "plain"},
        {{"newpw=0x41"}, "", 0, "0x41"},
        {{"newpw=" + max, "encoded=TRUE"}, "", 0, std::string(255, 'w')},
        {{"newpw=0x4", "encoded=TRUE"}, "Error! new password improperly encoded\nPassword setting failed\n", 15, ""},
        {{"newpw=0x4100", "encoded=TRUE"}, "Error! new password improperly encoded\nPassword setting failed\n", 15, ""},
        {{"newpw=0x4g", "encoded=TRUE"}, "Error! new password improperly encoded\nPassword setting failed\n", 15, ""},
        {{"newpw=4141", "encoded=TRUE"}, "Error! new password improperly encoded\nPassword setting failed\n", 15, ""},
        {{"newpw=" + max + "41", "encoded=TRUE"},
         "Error! New password too long; maximum length is 255\nPassword setting failed\n", 15, ""},
        {{"newpw=" + std::string(256, 'p')},
         "Error! New password too long; maximum length is 255\nPassword setting failed\n", 15, ""},
        {{"newpw=0x41", "oldpw=plain", "encoded=TRUE"},
         "Error! old password improperly encoded\nPassword setting failed\n", 15, ""},
        {{"newpw=x", "oldpw=" + std::string(256, 'o')},
         "Error! Old password too long; maximum length is 255\nPassword setting failed\n", 15, ""},
        {{"newpw="}, "Error! New password must be specified\nPassword setting failed\n", 15, ""},
        {{"encoded=TRUE"}, "Password setting failed\n", 15, ""},
        // A boolean that is neither true nor false is refused by the
        // parameter check (its message goes with the help on the output).
        {{"newpw=x", "encoded=maybe"}, "", 15, ""},
    };
    for (const Case& c : cases) {
        // Without the reset, requests from earlier rows would spoil both the count of one and the
        // check that nothing was sent.
        Kivctl({"log", "--clear"});
        std::vector<std::string> args{"command=setmasteruserpw"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult r = Run(args);
        EXPECT_EQ(r.err, c.err) << c.args[0];
        EXPECT_EQ(r.status, c.status) << c.args[0];
        const auto logged = Logged("ICFLSetMasterPswd");
        if (c.status == 0) {
            EXPECT_EQ(r.out, "") << c.args[0];
            // Must stop the test on a mismatch, because logged[0] is read next.
            ASSERT_EQ(logged.size(), 1u) << c.args[0];
            // Length and digest are matched as one run of text, so they must belong to the same
            // record. No accepted row passes an old password, hence the fixed "none".
            EXPECT_NE(logged[0].find("\"newpw.length\":\"" + std::to_string(c.digestOf.size()) + "\",\"newpw.sha256\":\"" +
                                     Sha256(c.digestOf) + "\",\"oldpw\":\"none\""),
                      std::string::npos)
                << logged[0];
        } else {
            EXPECT_NE(r.out.find(kBanner), std::string::npos) << "the command help follows";
            EXPECT_TRUE(logged.empty()) << c.args[0];
        }
    }
}

// Both passwords contain the word "Secret", so one search over the gathered output and log finds a
// leak of either.
TEST_F(Vaninst, MasterPasswordsReachNoOutputOrLog) {
    // The status is given in hex: 10F is 271, whose low eight bits are 15, the exit status
    // expected of the first run.
    Kivctl({"fault", "add", "ICFLSetMasterPswd", "status=10F"});
    // The first two lines are equal on purpose: the injected fault is used up by the first, and
    // the second reaches the library's normal answer. The last two stop before the library is
    // called.
    const std::vector<std::vector<std::string>> lines = {
        {"command=setmasteruserpw", "newpw=NewSecret1", "oldpw=OldSecret2"},
        {"command=setmasteruserpw", "newpw=NewSecret1", "oldpw=OldSecret2"},
        {"command=setmasteruserpw", "newpwz=NewSecret1", "oldpw==OldSecret2"},
        {"command=setmasteruserpw", "newpw=NewSecret1", "-?"},
    };
    std::string seen;
    std::vector<int> statuses;
    for (const auto& args : lines) {
        const RunResult r = Run(args);
        seen += r.out + r.err;
        statuses.push_back(r.status);
    }
    // The library's refusal, then its success; invalid words named by their
    // parameter only; the help.
    EXPECT_EQ(statuses, (std::vector<int>{15, 0, 15, 0}));
    EXPECT_NE(seen.find("Password setting failed\n"), std::string::npos);
    // The mistyped newpwz is reported as newpw and without its value, unlike clearthresholds,
    // which repeats the whole word. The old password is named first although it was given second.
    EXPECT_NE(seen.find("Error! invalid parameter: oldpw\nError! invalid parameter: newpw\n"), std::string::npos);
    const auto logged = Logged("ICFLSetMasterPswd");
    // The refused call is logged as well as the accepted one, which is why the accepted one is at
    // index 1.
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_NE(logged[1].find("\"oldpw.length\":\"10\",\"oldpw.sha256\":\"" + Sha256("OldSecret2") + "\""),
              std::string::npos);
    // The log has to join the text before the search below, or a leak there would go unnoticed.
    seen += RequestLog();
    EXPECT_EQ(seen.find("Secret"), std::string::npos);
}

// ---- clearthresholds ----

TEST_F(Vaninst, ClearThresholds) {
    RunResult r = Run({"command=clearthresholds", "bogus=1"});
    // Both streams are joined and compared exactly, which also shows that this command prints no
    // help after the error and exits with 255 rather than 15.
    EXPECT_EQ(r.out + r.err, "Error! invalid parameter: bogus=1\n");
    EXPECT_EQ(r.status, 255);
    EXPECT_TRUE(Logged("ICFLClearFaultThresholds").empty());

    // reboot is accepted and reboots nothing: the one request is the reset.
    Kivctl({"log", "--clear"});
    r = Run({"command=clearthresholds", "reboot=TRUE"});
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_EQ(r.status, 0);
    // The whole log is compared, so any further request would fail the test. It also pins
    // vaninsvc.ini as the file used when no inifile is given.
    EXPECT_EQ(RequestLog(), "{\"face\":\"setupinst\",\"op\":\"ICFLClearFaultThresholds\",\"args\":{\"inifile\":"
                            "\"vaninsvc.ini\"},\"status\":0}\n");

    Kivctl({"fault", "add", "ICFLClearFaultThresholds", "status=B"});
    r = Run({"command=clearthresholds", "inifile=other.ini"});
    EXPECT_EQ(r.out + r.err, "");
    // B is hex for 11. The library's status is passed on as the exit status with no message, so a
    // script has the status alone to go by.
    EXPECT_EQ(r.status, 11);
    // The log still holds the record of the run before, so the newest one is taken from the end.
    EXPECT_NE(Logged("ICFLClearFaultThresholds").back().find("\"inifile\":\"other.ini\""), std::string::npos);
}

// ---- clearmemfailures ----

TEST_F(Vaninst, ClearMemFailuresClearsTheNamedConnectorsOnly) {
    // The modes differ so that the result shows bits being cleared by mask rather than words being
    // set to zero. DIMM_C is not named in the first run and must keep its value.
    const unsigned a = Dimm("DIMM_A", "0x1F"), b = Dimm("DIMM_B", "0x13"), c = Dimm("DIMM_C", "0x1F");
    RunResult r = Run({"command=clearmemfailures", "connectors=dimm_a,DIMM_B", "failures=sbwe,ddvs"});
    // The connector names match without regard to case and are printed as stored. The two failure
    // words together give 17, which is 0x11.
    EXPECT_EQ(r.out, "Clearing failures using mask: 17\nDIMM_A: ok\nDIMM_B: ok\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    // Clearing 0x11 turns 0x1F into 0x0E and 0x13 into 0x02.
    EXPECT_EQ(FailModes(), (std::map<unsigned, unsigned>{{a, 0x0E}, {b, 0x02}, {c, 0x1F}}));
    const auto cleared = Logged("HIPSetObjMemDevFailModeClear");
    ASSERT_EQ(cleared.size(), 2u);
    // The request goes to the device, whose OID is one above that of its connector.
    EXPECT_NE(cleared[0].find("\"oid\":\"" + std::to_string(a + 1) + "\",\"mask\":\"0x11\""), std::string::npos);
    EXPECT_NE(cleared[1].find("\"oid\":\"" + std::to_string(b + 1) + "\",\"mask\":\"0x11\""), std::string::npos);

    // Every true word lists; a text that is no boolean is refused and
    // clears nothing; a false word clears.
    const std::string listed = "List of occupied memory connectors:\nDIMM_A failure mode: 14\nDIMM_B failure mode: 2\n"
                               "DIMM_C failure mode: 31\n";
    for (const std::string word : {"TRUE", "true", "1"}) {
        r = Run({"command=clearmemfailures", "listonly=" + word});
        EXPECT_EQ(r.out, listed) << word;
        EXPECT_EQ(r.status, 0) << word;
    }
    for (const std::string word : {"yes", "2", "list", ""}) {
        r = Run({"command=clearmemfailures", "listonly=" + word});
        // rfind with position 0 can match only at the start, so this checks that the output begins
        // with the error and the banner.
        EXPECT_EQ(r.out.rfind("Error! invalid parameter: listonly=" + word + "\n" + kBanner, 0), 0u) << r.out;
        EXPECT_EQ(r.status, 15) << word;
    }
    // Taken before the next clearing run, this shows that neither the listings nor the refused
    // words touched a device.
    EXPECT_EQ(FailModes(), (std::map<unsigned, unsigned>{{a, 0x0E}, {b, 0x02}, {c, 0x1F}}));
    r = Run({"command=clearmemfailures", "listonly=0"});
    // With no failures or connectors given, the mask is 31, all five low bits, and the walk covers
    // each of the three connectors.
    EXPECT_EQ(r.out, "Clearing failures using mask: 31\nDIMM_A: ok\nDIMM_B: ok\nDIMM_C: ok\n");
    EXPECT_EQ(FailModes(), (std::map<unsigned, unsigned>{{a, 0}, {b, 0}, {c, 0}}));

    r = Run({"command=clearmemfailures", "connectors=DIMM_Z"});
    EXPECT_EQ(r.err, "failed to find any memory connector based on the names provided\n");
    EXPECT_EQ(r.status, 1);
    r = Run({"command=clearmemfailures", "failures=sbwe,bogus"});
    // One unknown word spoils the whole list, even beside a valid one, and the message leaves out
    // the value.
    EXPECT_EQ(r.out.rfind("Error! invalid parameter: failures\n" + kBanner, 0), 0u) << r.out;
    EXPECT_EQ(r.status, 15);
}

TEST_F(Vaninst, ClearMemFailuresFailures) {
    RunResult r = Run({"command=clearmemfailures", "listonly=TRUE"});
    // The heading is printed before the walk, so it appears on the output even when the search
    // ends with "none found" on the error stream.
    EXPECT_EQ(r.out, "List of occupied memory connectors:\n");
    EXPECT_EQ(r.err, "none found\n");
    EXPECT_EQ(r.status, 1);

    // Two devices are needed so that the refusal further down can be seen to stop the walk at the
    // first.
    Dimm("DIMM_A", "3");
    Dimm("DIMM_B", "3");
    Kivctl({"vantor", "dm", "ready", "0"});
    r = Run({"command=clearmemfailures"});
    // The data manager is checked before the mask line is printed, so the output stays empty.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "failed to connect to Data Manager, try later\n");
    EXPECT_EQ(r.status, 255);
    Kivctl({"vantor", "dm", "ready", "1"});

    // The probe's refusal ends the walk with its status.
    Kivctl({"fault", "add", "HIPSetObjMemDevFailModeClear", "status=B"});
    r = Run({"command=clearmemfailures"});
    // The name is printed before the request is sent and "ok" after it, so a refusal leaves the
    // line open. DIMM_B is not tried, as the single logged request below confirms.
    EXPECT_EQ(r.out, "Clearing failures using mask: 31\nDIMM_A: ");
    EXPECT_EQ(r.err, "failed status: 11\n");
    EXPECT_EQ(r.status, 11);
    EXPECT_EQ(Logged("HIPSetObjMemDevFailModeClear").size(), 1u);

    // Without the data manager's library.
    testsupport::TempDir libs;
    // The separate directory takes the place of the usual library path. Copying the libraries step
    // by step makes the next absent one the reported failure, which shows that libmiscore is
    // loaded before libhwprobe.
    for (const char* lib : {"libplatsvc.so", "libsetupinst.so"})
        fs::copy_file(testsupport::LibDir() + "/" + lib, libs.file(lib));
    r = Run({"command=clearmemfailures"}, libs.path());
    EXPECT_EQ(r.err, "failed to load libmiscore.so\n");
    EXPECT_EQ(r.status, 255);
    fs::copy_file(testsupport::LibDir() + "/libmiscore.so", libs.file("libmiscore.so"));
    r = Run({"command=clearmemfailures"}, libs.path());
    EXPECT_EQ(r.err, "failed to load libhwprobe.so\n");
    EXPECT_EQ(r.status, 255);
}

TEST_F(Vaninst, ClearMemFailuresSkipsObjectsTooShortForTheirWords) {
    // Made first, so that a sound connector comes ahead of the damaged ones in the walk and
    // creates the array with OID 3 that they hang under.
    const unsigned good = Dimm("DIMM_A", "0x1F");
    // A connector of 31 bytes (its name offset word cut), one whose name
    // lies outside it, and a device of 79 bytes under a whole connector.
    const std::string array = "3";
    // The sizes count a 16-byte header that is not part of the hex given here: 30 digits are 15
    // bytes, and with the header 31.
    Kivctl({"vantor", "dm", "add", "20", "0xC5", array, std::string(30, '0')});
    Kivctl({"vantor", "dm", "add", "21", "0xE1", "20", std::string(128, '0')});
    // The last four bytes are the name offset, little-endian: 0x40 is 64, while the object ends at
    // 16 + 16 = 32.
    Kivctl({"vantor", "dm", "add", "22", "0xC5", array, std::string(24, '0') + "40000000"});
    Kivctl({"vantor", "dm", "add", "23", "0xE1", "22", std::string(128, '0')});
    // Offset 0x20 is 32, just past the fixed part, where the bytes of the name SHORT and its
    // closing zero begin.
    Kivctl({"vantor", "dm", "add", "24", "0xC5", array, std::string(24, '0') + "20000000" + "53484f525400"});
    // 126 digits are 63 bytes, 79 with the header. The failure mode word takes bytes 76 to 79 of
    // the object and so needs 80.
    Kivctl({"vantor", "dm", "add", "25", "0xE1", "24", std::string(126, '0')});
    RunResult r = Run({"command=clearmemfailures", "listonly=TRUE"});
    // SHORT is left out of the listing because its device is too short to hold the word that would
    // be printed.
    EXPECT_EQ(r.out, "List of occupied memory connectors:\nDIMM_A failure mode: 31\n");
    EXPECT_EQ(r.status, 0);
    r = Run({"command=clearmemfailures"});
    // Clearing reads no device word: SHORT's device is the probe's to judge.
    EXPECT_EQ(r.out, "Clearing failures using mask: 31\nDIMM_A: ok\nSHORT: ");
    EXPECT_EQ(r.err, "failed status: 7\n");
    EXPECT_EQ(r.status, 7);
    // A single key is looked up because the all-zero devices under connectors 20 and 22 are long
    // enough for FailModes and appear in the map too.
    EXPECT_EQ(FailModes().at(good), 0u);
}

// ---- the local response agent's entries ----

TEST_F(Vaninst, LraEntriesAddUpdateAndRemove) {
    SeedLra("");
    const std::vector<std::string> resp = {"command=addlrarespconfig", "type=5", "settings=3", "epfname=/x"};
    EXPECT_EQ(Run(resp).status, 0);
    RunResult r = Run(resp);
    // The type number serves as the alias, and adding it twice needs update=TRUE.
    EXPECT_EQ(r.err, "Error! Duplicate alias name (5) found\n");
    EXPECT_EQ(r.status, 2);
    r = Run({"command=addlrarespconfig", "type=5", "settings=6", "epfname=/y", "update=TRUE"});
    EXPECT_EQ(r.status, 0);
    // Type 5 already has a response entry, yet this is no duplicate: the response and protect
    // sides keep separate lists and share just the section [5].
    r = Run({"command=addlraprotconfig", "type=5", "activatetimeout=-1", "rechecktimeout=20", "condition=4",
             "canbeforced=TRUE"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(Run({"command=addlraprotconfig", "type=9", "activatetimeout=1", "rechecktimeout=2", "condition=3",
                   "canbeforced=FALSE", "update=FALSE"})
                  .status,
              0);
    // The update replaced the two response values in place without a second list entry, and the
    // protect keys were added to the same section. The list entries are numbered in hex from 0x00.
    EXPECT_EQ(Read(LraIni()),
              "[LRA Resp Configuration Section]\nlrarespid.0x00=5\n\n"
              "[5]\nsettings=6\nepfName=/y\nactivateTimeout=-1\nreCheckTimeout=20\ncondition=4\ncanBeForced=TRUE\n\n"
              "[Prot Object Config]\nlraprotid.0x00=5\nlraprotid.0x01=9\n\n"
              "[9]\nactivateTimeout=1\nreCheckTimeout=2\ncondition=3\ncanBeForced=FALSE\n");

    // The protect side of type 5 goes; its response side stays.
    EXPECT_EQ(Run({"command=removelraprotconfig", "type=5"}).status, 0);
    // Removing one side deletes its list entry and its four keys. The remaining entry keeps
    // ordinal 0x01 and is not renumbered.
    EXPECT_EQ(Read(LraIni()),
              "[LRA Resp Configuration Section]\nlrarespid.0x00=5\n\n[5]\nsettings=6\nepfName=/y\n\n"
              "[Prot Object Config]\nlraprotid.0x01=9\n\n"
              "[9]\nactivateTimeout=1\nreCheckTimeout=2\ncondition=3\ncanBeForced=FALSE\n");
    r = Run({"command=removelraprotconfig", "type=5"});
    EXPECT_EQ(r.out + r.err, "");
    // An exit status carries the low eight bits, so 264 arrives as 8. This is the case of a list
    // that has entries but not this one.
    EXPECT_EQ(r.status, 264 & 0xFF);
    EXPECT_EQ(Run({"command=removelrarespconfig", "type=5"}).status, 0);
    // With both sides gone the section [5] disappears, while the heading of the now empty response
    // list stays.
    EXPECT_EQ(Read(LraIni()),
              "[LRA Resp Configuration Section]\n\n[Prot Object Config]\nlraprotid.0x01=9\n\n"
              "[9]\nactivateTimeout=1\nreCheckTimeout=2\ncondition=3\ncanBeForced=FALSE\n");
    r = Run({"command=removelrarespconfig", "type=9"});
    // Type 9 exists on the protect side only, and the response list is empty, which has its own
    // status: 263, seen as 7.
    EXPECT_EQ(r.err, "The INI " + LraIni() + " has no entries\n");
    EXPECT_EQ(r.status, 263 & 0xFF);
    // Added again, the response entry takes the free ordinal.
    EXPECT_EQ(Run(resp).status, 0);
    // The first free ordinal is used again, so the entry is back at 0x00.
    EXPECT_NE(Read(LraIni()).find("[LRA Resp Configuration Section]\nlrarespid.0x00=5\n"), std::string::npos);
}

TEST_F(Vaninst, LraParametersAndMissingFile) {
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    // The rows cover missing, non-numeric, negative, oversized, non-boolean and unknown
    // parameters. The minus sign is refused for settings, although activatetimeout takes -1
    // elsewhere; 99999999999 does not fit in 32 bits.
    const std::vector<Case> cases = {
        {{"command=addlrarespconfig", "type=5", "settings=3"}, 15},
        {{"command=addlrarespconfig", "type=x", "settings=3", "epfname=/x"}, 15},
        {{"command=addlrarespconfig", "type=5", "settings=-3", "epfname=/x"}, 15},
        {{"command=addlrarespconfig", "type=5", "settings=3", "epfname=/x", "update=maybe"}, 15},
        {{"command=addlraprotconfig", "type=5", "activatetimeout=1", "rechecktimeout=2", "condition=3"}, 15},
        {{"command=addlraprotconfig", "type=5", "activatetimeout=1", "rechecktimeout=2", "condition=3",
          "canbeforced=TRUE", "bogus=1"},
         15},
        {{"command=removelraprotconfig"}, 15},
        {{"command=removelrarespconfig", "type=99999999999"}, 15},
    };
    SeedLra("");
    for (const Case& c : cases) {
        const RunResult r = Run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.back();
        EXPECT_NE(r.out.find(kBanner), std::string::npos) << c.args.back();
    }
    EXPECT_EQ(Read(LraIni()), "<none>");
    const RunResult r = Run({"command=removelraprotconfig", "type=1"});
    EXPECT_EQ(r.err, "Failed to find INI: " + LraIni() + "\n");
    // Removing from an absent file has a status of its own, apart from a list without entries.
    EXPECT_EQ(r.status, 4);
}

// A response whose file name could not be read back is refused before
// anything is written; the corrected retry is no duplicate.
TEST_F(Vaninst, FailedLraAddChangesNothing) {
    // The CRLF line ends and the missing final line break are deliberate, as the add further down
    // must cope with both.
    const std::string before = "[Prot Object Config]\r\nlraprotid.0x00=1\r\n\r\n[1]\r\ncondition=3";
    SeedLra(before);
    RunResult r = Run({"command=addlrarespconfig", "type=5", "settings=3", "epfname=/x\ry"});
    // A carriage return in the value would split the line in the INI. The message gives the
    // parameter's name without that value.
    EXPECT_EQ(r.out.rfind("Error! invalid parameter: epfname\n", 0), 0u) << r.out;
    EXPECT_EQ(r.status, 15);
    EXPECT_EQ(Read(LraIni()), before);
    r = Run({"command=addlrarespconfig", "type=5", "settings=3", "epfname=/x/y"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The new text follows the file's own CRLF style. The first break closes the unfinished last
    // line, the second leaves a blank line, and the result again ends without a break.
    EXPECT_EQ(Read(LraIni()), before + "\r\n\r\n[LRA Resp Configuration Section]\r\nlrarespid.0x00=5\r\n\r\n[5]\r\n"
                                       "settings=3\r\nepfName=/x/y");
}

// ---- kivctl's group ----

TEST_F(Vaninst, KivctlVantorGroup) {
    EXPECT_EQ(Kivctl({"vantor", "snmp", "sets=1"}), "");
    // The group and area may also be written as one hyphenated word, with the same output.
    EXPECT_EQ(Kivctl({"vantor-snmp"}), Kivctl({"vantor", "snmp"}));
    EXPECT_NE(Kivctl({"vantor-snmp"}).find("sets = 1\n"), std::string::npos);
    EXPECT_EQ(Kivctl({"vantor", "dm", "dump"}), "ready = 1\n1 0x01 - -\n2 0x11 1 -\n");
    const unsigned a = Dimm("DIMM_A", "5");
    // OIDs 1 and 2 exist from the start. The first memory device brings an array (3), its
    // connector (4) and the device (5).
    EXPECT_EQ(a, 4u);
    EXPECT_EQ(FailModes(), (std::map<unsigned, unsigned>{{a, 5}}));
    // A connector goes with its device; the array stays.
    Kivctl({"vantor", "dm", "del", std::to_string(a)});
    EXPECT_EQ(Kivctl({"vantor", "dm", "dump"}), "ready = 1\n1 0x01 - -\n2 0x11 1 -\n3 0xE0 2 " + std::string(32, '0') + "\n");
    // Run directly because the Kivctl helper expects status 0. An OID already in use gives 1, and
    // malformed arguments give 2.
    std::vector<std::string> argv{testsupport::BinPath("kivctl"), "vantor", "dm", "add", "3", "0xC5", "2"};
    EXPECT_EQ(testsupport::Run(argv, Options()).status, 1) << "OID 3 exists";
    // Three digits leave half a byte, so the body cannot be decoded.
    argv = {testsupport::BinPath("kivctl"), "vantor", "dm", "add", "30", "0xC5", "2", "abc"};
    EXPECT_EQ(testsupport::Run(argv, Options()).status, 2) << "odd hex";
}

}  // namespace
