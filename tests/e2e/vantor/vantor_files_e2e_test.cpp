// End to end: every file the three Vantor tools are told to open, named as
// a FIFO nobody reads or writes, as a link someone else planted, or as a
// file that must be left alone. Each run must end by itself well within its
// bound, refused, the file as it was.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "proc.hpp"

using testsupport::RunResult;
namespace fs = std::filesystem;

namespace {

constexpr auto kBound = std::chrono::seconds(10);
constexpr const char kFile[] = "@F";  // where a row names the file under test
constexpr uid_t kOtherUser = 65534;

class VantorFiles : public ::testing::Test {
protected:
    void SetUp() override {
        fifo_ = state_.file("f");
        ASSERT_EQ(mkfifo(fifo_.c_str(), 0600), 0);
    }
    RunResult Run(const std::string& tool, const std::vector<std::string>& args) const {
        std::vector<std::string> argv{testsupport::BinPath(tool)};
        argv.insert(argv.end(), args.begin(), args.end());
        testsupport::RunOptions o;
        o.env = {{"LD_LIBRARY_PATH", testsupport::LibDir()},
                 {"KIVSIM_STATE", state_.path()},
                 {"PLATSVC_ROOT", state_.path() + "/root"}};
        o.cwd = state_.path();
        o.timeout = kBound;
        return testsupport::Run(argv, o);
    }
    static std::vector<std::string> With(std::vector<std::string> args, const std::string& file) {
        for (std::string& a : args) {
            const size_t at = a.find(kFile);
            if (at != std::string::npos) a.replace(at, 2, file);
        }
        return args;
    }
    static bool IsFifo(const std::string& path) {
        struct stat st {};
        return lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
    }

    testsupport::TempDir state_;
    std::string fifo_;
};

struct Row {
    const char* tool;
    std::vector<std::string> args;
};

// One row per file parameter of every command that opens one.
std::vector<Row> FileRows() {
    const std::string plugins = testsupport::LibDir() + "/plugins";
    return {
        {"vaninst", {"command=hello", "-outc", kFile}},
        {"vaninst", {"command=hello", "-outa", kFile}},
        {"vaninst", {"command=hello", "-errc", kFile}},
        {"vaninst", {"command=hello", "-erra", kFile}},
        {"vaninst", {"-script", kFile}},
        {"vanconf", {"command=listpopalias", "-outc", kFile}},
        {"vanconf", {"command=listpopalias", "-errc", kFile}},
        {"vanconf", {"-script", kFile}},
        {"vanconf", {"command=inisetdata", "pathfname=@F", "section=s", "key=k", "value=v"}},
        {"vanconf", {"command=inisetdata", "pathfname=@F", "section=s", "remove=TRUE"}},
        {"vanconf", {"command=inicopydata", "srcpfname=@F", "dstpfname=copy.ini"}},
        {"vanconf", {"command=inicopydata", "srcpfname=src.ini", "dstpfname=@F"}},
        {"vantest", {"command=oidview", "oid=2", "-outc", kFile}},
        {"vantest", {"command=oidview", "oid=2", "-errc", kFile}},
        {"vantest", {"-script", kFile}},
        {"vantest", {"command=oidview", "oid=2", "bindumppfn=@F"}},
        {"vantest", {"command=oidview", "oid=2", "xmlbody=true", "xmloutpfn=@F"}},
        {"vantest", {"command=ndxtest", "bindumppfn=@F"}},
        {"vantest", {"command=ndxtest", "bindumppfn=dump.bin", "xmloutpfn=@F"}},
        {"vantest", {"command=suptsdotest", "tmpfilepfn=@F"}},
        {"vantest", {"command=datest", "daname=kelda", "libpath=" + plugins, "luacmd=g", "daoutpfn=@F"}},
        {"vantest", {"command=datest", "daname=kelda", "libpath=" + plugins, "luacmd=g", "daoutpfna=@F"}},
        {"vantest", {"command=suptlibtest", "libPathFileName=@F"}},
        {"vantest", {"command=suptflibtest", "librarypfn=@F", "symbolname=x"}},
        {"vantest", {"command=daconftest", "configname=@F"}},
        {"vantest", {"command=daconftest", "errorlogpfn=@F"}},
        {"vantest", {"command=suptinilistsections", "inipfname=@F"}},
        {"vantest", {"command=suptinilistseckeys", "inipfname=@F", "secname=s"}},
        {"vantest", {"command=suptinitest", "iniPFName=@F", "numiterate=1"}},
    };
}

TEST_F(VantorFiles, AFifoAsAnyFileParameterIsRefusedAtOnce) {
    testsupport::WriteFile(state_.file("src.ini"), "[s]\nk=v\n");
    const RunResult dump = Run("vantest", {"command=oidview", "oid=2", "bindumppfn=dump.bin"});
    ASSERT_EQ(dump.status, 0) << dump.out << dump.err;
    for (const Row& row : FileRows()) {
        const std::vector<std::string> args = With(row.args, fifo_);
        std::string shown = row.tool;
        for (const std::string& a : args) shown += " " + a;
        const RunResult r = Run(row.tool, args);
        EXPECT_FALSE(r.timedOut) << shown;
        EXPECT_NE(r.status, 0) << shown;
        // What failed is named.
        EXPECT_NE((r.out + r.err).find(fifo_), std::string::npos) << shown << "\n" << r.out << r.err;
        ASSERT_TRUE(IsFifo(fifo_)) << shown;
    }
    EXPECT_EQ(testsupport::ReadFile(state_.file("src.ini")), "[s]\nk=v\n");
}

// A script that is no regular file stops the run at once, saying why.
TEST_F(VantorFiles, AScriptThatIsNoRegularFileSaysWhyItStopped) {
    for (const std::string& script : {std::string("/dev/zero"), std::string("/dev/urandom"), fifo_}) {
        for (const char* tool : {"vanconf", "vaninst", "vantest"}) {
            const RunResult r = Run(tool, {"-script", script});
            EXPECT_FALSE(r.timedOut) << tool << " " << script;
            EXPECT_EQ(r.status, 255) << tool << " " << script;
            EXPECT_EQ(r.err, "Error! script " + script + ": not a regular file\n") << tool;
        }
    }
    EXPECT_TRUE(IsFifo(fifo_));
}

// A library is judged before the loader sees it: a FIFO in the plug-in's
// place ends the load at once.
TEST_F(VantorFiles, APlugInThatIsAFifoIsNotHandedToTheLoader) {
    fs::create_directories(state_.file("plugins"));
    const std::string lib = state_.file("plugins/libkelda.so");
    ASSERT_EQ(mkfifo(lib.c_str(), 0600), 0);
    const RunResult r = Run("vantest", {"command=datest", "daname=kelda", "libpath=" + state_.file("plugins"), "luacmd=g"});
    EXPECT_FALSE(r.timedOut);
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(IsFifo(lib));
}

// The error log is written in place, and only when a run fails; a run that
// succeeds, or a log that is no regular file, is left alone.
TEST_F(VantorFiles, DaconftestErrorLogIsWrittenInPlaceOnlyOnFailure) {
    const std::string log = state_.file("mine.log");
    testsupport::WriteFile(log, "mine\n");
    struct stat before {};
    ASSERT_EQ(stat(log.c_str(), &before), 0);
    // No daconf.ini here: the run fails and rewrites the same file.
    RunResult r = Run("vantest", {"command=daconftest", "errorlogpfn=" + log});
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 15);
    EXPECT_EQ(testsupport::ReadFile(log), "smstatus=271\nnumfail=0\n");
    struct stat after {};
    ASSERT_EQ(stat(log.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    // Help runs nothing and leaves it.
    r = Run("vantest", {"command=daconftest", "errorlogpfn=" + log, "-?"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(testsupport::ReadFile(log), "smstatus=271\nnumfail=0\n");
    // A directory is refused and stays.
    fs::create_directories(state_.file("logdir"));
    r = Run("vantest", {"command=daconftest", "errorlogpfn=" + state_.file("logdir")});
    EXPECT_NE(r.err.find("Failed to open error log file: " + state_.file("logdir")), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_directory(state_.file("logdir")));
}

// One rule for links, in every folder: a link whose own folder anyone may
// write to is refused, wherever that folder is, for output files and INI
// edits alike; a link in a folder of the user's own is followed.
class SharedFolderLinks : public VantorFiles {
protected:
    void TearDown() override {
        for (const std::string& p : planted_) unlink(p.c_str());
    }
    // A link to target planted by another user in folder.
    std::string Plant(const std::string& folder, const std::string& target) {
        const std::string link = folder + "/vantor-link-" + std::to_string(getpid()) + "-" +
                                 std::to_string(planted_.size());
        unlink(link.c_str());
        EXPECT_EQ(symlink(target.c_str(), link.c_str()), 0) << link;
        EXPECT_EQ(lchown(link.c_str(), kOtherUser, kOtherUser), 0) << link;
        planted_.push_back(link);
        return link;
    }
    std::vector<std::string> planted_;
};

TEST_F(SharedFolderLinks, ALinkInVarTmpIsRefusedLikeOneInTmp) {
    const std::string victim = state_.file("victim.ini");
    const std::string keep = "[S]\nK=keep\n";
    testsupport::WriteFile(victim, keep);
    // A shared folder of the test's own, not sticky: anyone may replace the link.
    const std::string open = state_.file("open");
    fs::create_directories(open);
    fs::permissions(open, fs::perms::all);
    for (const std::string& folder : {std::string("/tmp"), std::string("/var/tmp"), open}) {
        if (!fs::is_directory(folder)) continue;
        const struct {
            const char* tool;
            std::vector<std::string> args;
            std::string want;
        } rows[] = {
            {"vaninst", {"command=hello", "-outc", kFile}, "Error! unable to open file @F for writing\n"},
            {"vaninst", {"command=hello", "-erra", kFile}, "Error! unable to open file @F for appending\n"},
            {"vantest", {"command=oidview", "oid=2", "bindumppfn=@F"}, "Failed to open file: @F\n"},
            {"vantest", {"command=suptsdotest", "tmpfilepfn=@F"}, "CMDSuptSDOTest: failed to open file @F for writing\n"},
            {"vanconf",
             {"command=inisetdata", "pathfname=@F", "section=S", "key=K", "value=1"},
             "Error! @F: a symbolic link in a shared folder is not followed\n"},
        };
        for (const auto& row : rows) {
            const std::string link = Plant(folder, victim);
            const RunResult r = Run(row.tool, With(row.args, link));
            EXPECT_FALSE(r.timedOut) << link;
            EXPECT_NE(r.status, 0) << row.tool << " " << link;
            EXPECT_NE((r.out + r.err).find(With({row.want}, link)[0]), std::string::npos) << r.out << r.err;
            EXPECT_EQ(testsupport::ReadFile(victim), keep) << row.tool << " " << link;
            EXPECT_TRUE(fs::is_symlink(link));
        }
    }
    // In a folder of the user's own the link is followed.
    const std::string own = state_.file("own.ini");
    ASSERT_EQ(symlink(victim.c_str(), own.c_str()), 0);
    const RunResult r = Run("vaninst", {"command=hello", "-outa", own});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(testsupport::ReadFile(victim), keep + "Hello from vanconf\n");
}

// A link further up the path, in a shared folder, counts as well.
TEST_F(SharedFolderLinks, AFolderLinkInASharedFolderIsRefused) {
    const std::string mine = state_.file("mine");
    fs::create_directories(mine);
    const std::string link = Plant("/tmp", mine);
    const RunResult r = Run("vaninst", {"command=hello", "-outc", link + "/out.txt"});
    EXPECT_NE(r.status, 0);
    EXPECT_FALSE(fs::exists(mine + "/out.txt"));
}

}  // namespace
