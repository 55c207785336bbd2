// Every settable object of the mapping table through config's own core, in
// this process, with the real object layer and accessors against the host
// library stand-in, on a Kiv in use of each type with the middleware off
// and on. For values at and just past each limit the object's class and
// setter give, the check (config -c), the set and both passes of a
// configuration file must agree; a check writes nothing; and what the set
// takes reads back as a value the check takes again, so that a saved file
// loads back.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "config.h"
#include "configflags.h"
#include "configtables.h"
#include "family_fixture.h"
#include "objmgr/instance.h"
#include "kivext.h"
#include "korvex.h"
#include "objmgr_client.hpp"
#include "omapi.h"
#include "setcheck.h"
#include "syscore.h"

namespace families {
namespace {

// Standard output and error go to /dev/null while it lives: the sweep's
// thousands of refusals print their messages.
class Silence {
public:
    // Descriptors 1 and 2 are duplicated before they are replaced, so that the destructor can put
    // the real streams back. Silence relies on scope: whatever is printed between construction and
    // destruction is lost, including gtest's own failure messages.
    Silence()
    {
        // Text still in the stdio buffers belongs to the real output; without the flush it would
        // be written to /dev/null later.
        fflush(stdout);
        fflush(stderr);
        out_ = dup(1);
        err_ = dup(2);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        // Descriptors 1 and 2 are duplicates by now and keep /dev/null open without this one.
        close(null);
    }
    ~Silence()
    {
        // What was printed during the silence may still be buffered. It has to be flushed while 1
        // and 2 point at /dev/null, or it would appear on the restored output.
        fflush(stdout);
        fflush(stderr);
        dup2(out_, 1);
        dup2(err_, 2);
        close(out_);
        close(err_);
    }

private:
    int out_ = -1, err_ = -1;
};

// The statuses a file load takes as done (a refusal it reports at its end).
bool FileTakes(int status)
{
    // Sweep uses this for file-mode results alone. Command-line results are compared with
    // KORVEX_SUCCESS itself, so a refusal by privilege counts as taken in a file and as refused on
    // the command line.
    return status == KORVEX_SUCCESS || status == KORVEX_INSUFFICIENT_PRIVILEGES ||
           status == KORVEX_REFUSED_BY_SETTINGS || status == KORVEX_DUPLICATE_VALUE;
}

// A test calls Start, Sweep, Expect and FilePasses in that order. Start fills the context and
// state_ that the others use, and Sweep fills accepted_, from which FilePasses writes its file.
// Disagreements are gathered in faults instead of failing at once, so one run lists them together.
class ConfigSweep : public FamilyTest, protected testsupport::ObjMgrClient {
protected:
    KorvexExecutionContext context{};
    std::vector<std::string> faults;
    size_t objects = 0, values = 0;

    void SetUp() override { FamilyTest::SetUp(); }
    void TearDown() override
    {
        // Start may have failed before the object layer was up, and then there is nothing to stop.
        if (started_) {
            EXPECT_EQ(StopObjMgr(), CIM_OK);
        }
        // The pointer is global to the process, so it is cleared before the fixture behind T() is
        // torn down and does not reach the next test.
        g_pKivIpmi = nullptr;
        KorvexConfigTakeRefusal();
        FamilyTest::TearDown();
    }

    // A Kiv in use of the type, the middleware as given; the object layer
    // started on it afterwards (classes choose their variant at first use).
    void Start(const char* type, const char* mw)
    {
        Kivctl({"type", type});
        Kivctl({"mw", mw});
        Kivctl({"preset", "populated"});
        g_pKivIpmi = T();
        uint32_t state = 0;
        ASSERT_EQ(KIVIPMI_OP(T(), getKivStatus)(T(), &state), 0u);   // reads the type anew
        // A fatal failure inside a helper returns from that helper alone. The macro makes Start
        // return as well, so started_ stays false and TearDown skips the stop.
        ASSERT_NO_FATAL_FAILURE(StartObjMgr(0xFFFFFFFF));
        started_ = true;
        // The client and handle are taken as they stand after StartObjMgr, so the context has to
        // be filled below it.
        context.clientInterface = client;
        context.handle = handle;
        context.authority = AuthContext{0xFFFFFFFFu, 0, 1};
        context.interfaceId = KORVEX_INTERFACE_LOCAL;
        context.sessionId = 0;
        // KIVSIM_STATE must be set by now: Model reads the stored files in this directory, and
        // FilePasses writes its two configuration files there.
        state_ = std::string(getenv("KIVSIM_STATE"));
    }

    // The model as stored: every state file but the request log.
    std::string Model()
    {
        std::string all;
        DIR* dir = opendir(state_.c_str());
        if (dir == nullptr) return all;
        // readdir gives no fixed order. Sorting by name makes two calls on an unchanged directory
        // return the same text, so that a plain string comparison shows a changed byte as well as
        // an added or removed file.
        std::map<std::string, std::string> files;
        while (dirent* e = readdir(dir)) {
            std::string name = e->d_name;
            // The length is tested first because size() - 6 would wrap round for short names such
            // as "." and "..".
            if (name.size() < 6 || name.compare(name.size() - 6, 6, ".state") != 0) continue;
            std::ifstream in(state_ + "/" + name, std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            files[name] = text.str();
        }
        closedir(dir);
        for (const auto& [name, text] : files) all += name + "\n" + text;
        return all;
    }

    // One call of the setter core: validate 1 checks the value and 0 sets it, while fileMode
    // chooses between a line of a configuration file and a command. Sweep combines the two into
    // four kinds of call.
    int Run(const KorvexConfigMappingEntry& row, uint16_t index, const std::string& value, uint32_t validate,
            bool fileMode)
    {
        // The file mode is held in two places, the context and the global file_flag. They are set
        // and cleared together, so that a later command-line call does not run as part of a file.
        context.scratchFileMode = fileMode ? 1 : 0;
        file_flag = fileMode ? 1 : 0;
        int status = KorvexConfigSetObjectValue(&context, row.group, row.object, index, value.c_str(), validate);
        file_flag = 0;
        context.scratchFileMode = 0;
        // The refusal is taken after each call and its result dropped, so that it does not carry
        // over into the next value.
        KorvexConfigTakeRefusal();
        return status;
    }

    // The path names one instance for getProperty. A group without an index passes a null index
    // property and 0, so its path carries no index.
    std::string PathOf(const KorvexConfigMappingEntry& row, const KorvexConfigGroupEntry& group, uint16_t index)
    {
        char path[KORVEX_CFG_PATH_SIZE];
        bool indexed = KorvexConfigGroupIndexed(group);
        EXPECT_TRUE(KorvexConfigObjectPath(path, sizeof path, row.className, indexed ? group.indexProperty : nullptr,
                                           indexed ? index : 0));
        return path;
    }

    // Null means that the property has no such qualifier, which Values takes as no limit given.
    // The text belongs to the class object and is not copied.
    const char* Qualifier(const KorvexConfigMappingEntry& row, const char* name)
    {
        const QualifierObject* q = client->getPropertyQualifier(row.className, row.property, name);
        return q != nullptr ? q->value : nullptr;
    }

    // Values at and just past each limit of the object's class, and the
    // forms its setter may take apart from the class (a word, a number).
    std::vector<std::string> Values(const KorvexConfigMappingEntry& row, const PropertyObject& property,
                                    const std::string& current)
    {
        // The literal is split after \x01 because b is a hexadecimal digit: written as one,
        // "\x01b" would be the single character 0x1B. The value held now comes first, so writing
        // back what is already there is tried too.
        std::vector<std::string> v{current, "abc", "a\x01" "b", "1"};
        auto text = [](size_t n) { return std::string(n, 'a'); };
        if (const char* maxLen = Qualifier(row, "MaxLen")) {
            long n = strtol(maxLen, nullptr, 10);
            // A MaxLen of 16 gives texts of 16, 17 and 15 characters. With a MaxLen of 1 the
            // shorter text would be empty and is left out.
            v.push_back(text(static_cast<size_t>(n)));
            v.push_back(text(static_cast<size_t>(n) + 1));
            if (n > 1) v.push_back(text(static_cast<size_t>(n) - 1));
        } else if (property.type == CIM_TYPE_STRING) {
            // A string without MaxLen gives no length to aim at, so two fixed pairs of
            // neighbouring lengths are tried.
            v.push_back(text(1024));
            v.push_back(text(1025));
            v.push_back(text(255));
            v.push_back(text(256));
        }
        // This is a range test on the enumerators, so it depends on the integer types from UINT8
        // to SINT32 standing together in their order. Min and Max are ignored for other types.
        bool numeric = property.type >= CIM_TYPE_UINT8 && property.type <= CIM_TYPE_SINT32;
        if (const char* min = Qualifier(row, "Min"); min != nullptr && numeric) {
            long n = strtol(min, nullptr, 10);
            // A Min of 1 gives "1" and "0", and a Max of 255 further down gives "255" and "256":
            // one value on the limit and one just outside it.
            v.push_back(std::to_string(n));
            v.push_back(std::to_string(n - 1));
        }
        if (const char* max = Qualifier(row, "Max"); max != nullptr && numeric) {
            long n = strtol(max, nullptr, 10);
            v.push_back(std::to_string(n));
            v.push_back(std::to_string(n + 1));
        }
        if (const char* map = Qualifier(row, "ValueMap")) {
            // strcspn stops at the first comma, or at the end when there is none, so a map "0,1,2"
            // gives "0" and a map "5" gives "5".
            std::string first(map, strcspn(map, ","));
            v.push_back(first);
            v.push_back("zz");
        }
        if (property.type == CIM_TYPE_BOOLEAN) {
            // "1" is already in the list, so a boolean meets both of its digits and one number
            // beyond them.
            v.push_back("0");
            v.push_back("2");
        }
        // These are added whether or not Min and Max exist: 70000 does not fit in 16 bits and -1
        // fits no unsigned type. A value may occur twice in the list; it is then swept and counted
        // twice.
        if (numeric) {
            v.push_back("0");
            v.push_back("70000");
            v.push_back("-1");
        }
        return v;
    }

    // Keeps a report on one short line: a text of 1025 characters is shown as "1025 characters",
    // and control characters become question marks.
    void Fault(const KorvexConfigMappingEntry& row, uint16_t index, const std::string& value, const std::string& what)
    {
        std::string shown = value.size() > 24 ? std::to_string(value.size()) + " characters" : value;
        for (char& c : shown) {
            // Where char is signed, bytes from 0x80 up are negative and would pass for control
            // characters without the cast.
            if (static_cast<unsigned char>(c) < 0x20) c = '?';
        }
        faults.push_back(std::string(row.group) + "/" + row.object + " -i " + std::to_string(index) + " \"" + shown +
                         "\": " + what);
    }

    // For each value the order is both checks, the comparison of the model, the set, the read
    // back, the file's set, and last the restore. The checks must come before the first set, since
    // they are the calls that may not change the model.
    void Sweep()
    {
        // Lives until Sweep returns, so the totals that Expect prints are seen.
        Silence quiet;
        for (const KorvexConfigMappingEntry* row = korvexConfigMappingTable; row->group != nullptr; ++row) {
            const KorvexConfigGroupEntry* group = KorvexConfigFindGroup(row->group);
            if (group == nullptr || !KorvexConfigGroupSupported(&context, group->supportMask) ||
                KorvexConfigGroupHidden(group->supportMask)) {
                continue;
            }
            const PropertyObject* property = client->getPropertyObject(row->className, row->property);
            if (property == nullptr || KorvexConfigHasQualifier(&context, row->className, row->property, "Read")) {
                continue;
            }
            uint16_t index = 0;
            if (KorvexConfigGroupIndexed(*group)) {
                // Apart from the two groups named, entry 2 is used, or the last one where the
                // group has fewer: a maxIndex of 16 gives 2 and a maxIndex of 1 gives 1.
                index = strcmp(row->group, "cfgUserAdmin") == 0 ? 4
                        : strcmp(row->group, "cfgNorbalPartition") == 0 ? 1
                                                                        : std::min<uint16_t>(2, group->maxIndex);
            }
            const std::string path = PathOf(*row, *group, index);
            // The longest text tried without a MaxLen is 1025 characters, which fits here and in
            // back with its terminator.
            char held[1100] = {};
            // An object that cannot be read is still checked and set, but there is no value to
            // compare afterwards and none to restore.
            const bool readable = client->getProperty(handle, path.c_str(), row->property, sizeof held, held) == CIM_OK;
            const std::string current = readable ? held : "";
            // An object is counted once, and not before a first value has shown that this Kiv
            // supports it.
            bool counted = false;
            for (const std::string& value : Values(*row, *property, current)) {
                const std::string before = Model();
                const int check = Run(*row, index, value, 1, false);
                if (check == KORVEX_NOT_SUPPORTED || check == KORVEX_INVALID_GROUP) {
                    break;   // not an object of this Kiv
                }
                const int fileCheck = Run(*row, index, value, 1, true);
                if (Model() != before) Fault(*row, index, value, "a check wrote to the Kiv");
                if (!counted) {
                    ++objects;
                    counted = true;
                }
                ++values;
                const int set = Run(*row, index, value, 0, false);
                // Picks the value FilePasses will write: the first one that both check and set
                // take, that differs from the one held, is under 200 characters and is no secret.
                // Later values do not replace it.
                if (set == KORVEX_SUCCESS && check == KORVEX_SUCCESS && value != current && value.size() < 200 &&
                    !KorvexConfigIsSecret(&context, *row) && accepted_.count(row->object) == 0) {
                    accepted_[row->object] = {row, index, value};
                }
                // Success alone is compared. A check and a set that both refuse, but with
                // different statuses, still agree.
                if ((check == KORVEX_SUCCESS) != (set == KORVEX_SUCCESS)) {
                    Fault(*row, index, value,
                          "-c answers " + std::to_string(check) + ", the set " + std::to_string(set));
                }
                if (set == KORVEX_SUCCESS && readable) {
                    char back[1100] = {};
                    if (client->getProperty(handle, path.c_str(), row->property, sizeof back, back) == CIM_OK) {
                        // The value a saved file would carry is one the check takes.
                        int again = Run(*row, index, back, 1, true);
                        if (!FileTakes(again)) {
                            Fault(*row, index, value, "reads back as \"" + std::string(back).substr(0, 24) +
                                                          "\", which a file load refuses (" + std::to_string(again) +
                                                          ")");
                        }
                    }
                }
                // The comparison runs one way: a value that passes the file's check must not stop
                // the load when it is set. A value that stops at the check is not set in file
                // mode.
                if (FileTakes(fileCheck)) {
                    const int fileSet = Run(*row, index, value, 0, true);
                    if (!FileTakes(fileSet)) {
                        Fault(*row, index, value,
                              "a file's check passes (" + std::to_string(fileCheck) + ") and its set stops the load (" +
                                  std::to_string(fileSet) + ")");
                    }
                }
                // The model is compared again, so values that left no change cost no extra set.
                // The value read at the start is what is written back.
                if (readable && Model() != before) {
                    Run(*row, index, current, 0, false);   // the next value meets the Kiv as it was
                }
            }
        }
    }

    // One file of a value each object took, checked as config -f -c checks
    // it; then the Kiv saved with getconfig -f and that file loaded back.
    void FilePasses()
    {
        const std::string generated = state_ + "/generated.cfg", saved = state_ + "/saved.cfg";
        {
            // The inner block closes the stream, so the whole file is on disk before
            // KorvexConfigFromFile reads it.
            std::ofstream out(generated);
            for (const KorvexConfigMappingEntry* row = korvexConfigMappingTable; row->group != nullptr; ++row) {
                auto taken = accepted_.find(row->object);
                // accepted_ is keyed by object name alone. Comparing the row as well keeps a name
                // that occurs in two groups from being written under the wrong one.
                if (taken == accepted_.end() || taken->second.row != row) continue;
                out << "[" << row->group << "]\n";
                const KorvexConfigGroupEntry* group = KorvexConfigFindGroup(row->group);
                if (group != nullptr && KorvexConfigGroupIndexed(*group)) {
                    // An entry of an indexed group is named by its index object ahead of the
                    // value. For users the section holds cfgUserAdminIndex=4, then the object and
                    // its value.
                    const char* indexObject =
                        KorvexObjTableGetObjectNameFromPropertyName(row->group, group->keyProperty);
                    out << (indexObject != nullptr ? indexObject : "") << "=" << taken->second.index << "\n";
                }
                out << row->object << "=" << taken->second.value << "\n\n";
            }
        }
        // The results are kept and tested after the silence ends; a failed EXPECT inside it would
        // print to /dev/null.
        int checked = 0, savedStatus = 0, loaded = 0;
        {
            Silence quiet;
            // The flag makes this pass a check of the generated file. The file loaded last is the
            // one saved in between, from the Kiv as the sweep left it.
            checked = KorvexConfigFromFile(&context, generated.c_str(), KORVEX_CONFIG_FLAG_C);
            savedStatus = KorvexGetconfigToFile(&context, saved.c_str(), nullptr);
            loaded = KorvexConfigFromFile(&context, saved.c_str(), 0);
        }
        KorvexConfigTakeRefusal();
        context.scratchFileMode = 0;
        EXPECT_EQ(checked, KORVEX_SUCCESS) << "the values each object took, in one file:\n" << Text(generated);
        EXPECT_EQ(savedStatus, KORVEX_SUCCESS);
        EXPECT_EQ(loaded, KORVEX_SUCCESS) << Text(saved);
        // A floor, so that the test cannot pass on a file that is nearly empty.
        EXPECT_GT(accepted_.size(), 50u);
        printf("one file of %zu objects checked\n", accepted_.size());
    }

    // A file that cannot be opened gives an empty text, which is enough for a failure message.
    static std::string Text(const std::string& path)
    {
        std::ifstream in(path);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Its expectations are not fatal, so FilePasses still runs after disagreements have been
    // listed. The floor on objects catches a sweep that skipped nearly every row and so found no
    // faults.
    void Expect()
    {
        std::string all;
        for (const std::string& f : faults) all += "  " + f + "\n";
        EXPECT_TRUE(faults.empty()) << faults.size() << " disagreements:\n" << all;
        EXPECT_GT(objects, 100u);
        printf("swept %zu objects, %zu values\n", objects, values);
        // Puts the counts into gtest's result record; the cast is there because RecordProperty
        // takes an int or a string.
        RecordProperty("objects", static_cast<int>(objects));
        RecordProperty("values", static_cast<int>(values));
    }

private:
    // The row points into korvexConfigMappingTable, so it stays valid and can be compared by
    // address with the rows FilePasses walks.
    struct Taken {
        const KorvexConfigMappingEntry* row;
        uint16_t index;
        std::string value;
    };
    std::map<std::string, Taken> accepted_;   // by object
    bool started_ = false;
    std::string state_;
};

// The wrapper ends the test when Start fails; Sweep would otherwise run on a context that was not
// filled.
TEST_F(ConfigSweep, MonolithicWithoutMiddleware)
{
    ASSERT_NO_FATAL_FAILURE(Start("0x01", "off"));
    Sweep();
    Expect();
    FilePasses();
}

TEST_F(ConfigSweep, MonolithicWithMiddleware)
{
    ASSERT_NO_FATAL_FAILURE(Start("0x01", "on"));
    Sweep();
    Expect();
    FilePasses();
}

TEST_F(ConfigSweep, ModularWithoutMiddleware)
{
    ASSERT_NO_FATAL_FAILURE(Start("0x81", "off"));
    Sweep();
    Expect();
    FilePasses();
}

TEST_F(ConfigSweep, ModularWithMiddleware)
{
    ASSERT_NO_FATAL_FAILURE(Start("0x81", "on"));
    Sweep();
    Expect();
    FilePasses();
}

// The check scope holds back every operation that changes the Kiv: the
// slots are judged by their names, and one added later is held until it is
// known as a read.
TEST(SetterCheckScope, HoldsEveryWriteAndPassesReads)
{
    // 0 stands for a read that passes and 1 for an operation that is held back. Names such as
    // kivHardReset and NorbalPartitionDelete are held without beginning with "set".
    EXPECT_EQ(SyscoreCheckSlotKind(KIVIPMI_SLOT_getKivWebServerCfg), 0u);
    EXPECT_EQ(SyscoreCheckSlotKind(KIVIPMI_SLOT_setKivWebServerCfg), 1u);
    EXPECT_EQ(SyscoreCheckSlotKind(KIVIPMI_SLOT_kivHardReset), 1u);
    EXPECT_EQ(SyscoreCheckSlotKind(KIVIPMI_SLOT_setPassword), 1u);
    EXPECT_EQ(SyscoreCheckSlotKind(KIVIPMI_SLOT_NorbalPartitionDelete), 1u);
    EXPECT_EQ(SyscoreCheckSlotKind(KIVIPMI_SLOT_KcsPtKivTransferFile), 1u);
    // The slot that carries a whole command has a kind of its own, neither 0 nor 1.
    EXPECT_EQ(SyscoreCheckSlotKind(KIVIPMI_SLOT_KcsPtKivProcessCmd), 2u);
    // This pair shows that Get and Set are told apart after a leading Kiv too.
    EXPECT_EQ(SyscoreCheckSlotKind(KIVIPMI_SLOT_KivGetKivLocalConfigDisable), 0u);
    EXPECT_EQ(SyscoreCheckSlotKind(KIVIPMI_SLOT_KivSetKivLocalConfigDisable), 1u);

    // A getconfig line passes unchanged, and a config line gains -c right after the word config,
    // which turns a set into a check. Leading blanks are dropped. "configx" shows that the word
    // must match whole, and other commands are held back.
    struct Line {
        const char* in;
        const char* out;   // null: held back
    } lines[] = {
        {"korvex getconfig -g cfgServerPower -o cfgServerPowerPCIeAllocation",
         "korvex getconfig -g cfgServerPower -o cfgServerPowerPCIeAllocation"},
        {"korvex config -g cfgServerPower -o cfgServerPowerPCIeAllocation 500",
         "korvex config -c -g cfgServerPower -o cfgServerPowerPCIeAllocation 500"},
        {"  korvex config -g g -o o \"v\"", "korvex config -c -g g -o o \"v\""},
        {"korvex kivreset", nullptr},
        {"korvex configx -g g", nullptr},
        {"", nullptr},
    };
    for (const Line& l : lines) {
        char out[600] = {};
        bool passed = SyscoreCheckCommandLine(l.in, out, sizeof out);
        EXPECT_EQ(passed, l.out != nullptr) << l.in;
        if (l.out != nullptr) {
            EXPECT_STREQ(out, l.out);
        }
    }
    // The line has 38 characters and grows to 41 with -c, so 20 bytes cannot hold it. It must be
    // refused, not cut short.
    char small[20];
    EXPECT_FALSE(SyscoreCheckCommandLine("korvex config -g cfgServerPower -o x 1", small, sizeof small));
}

}  // namespace
}  // namespace families
