// Start and stop of the object layer against the host library stand-in, and
// its failure when the library is absent, through a small driver.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "proc.hpp"

namespace {

// Runs mapinit_driver as a separate process for each scenario and checks the lines and trace text
// it prints. A process of its own gives each run a fresh object layer and lets LD_LIBRARY_PATH
// decide whether the loader finds the host library. The driver and kivctl share the simulation
// state in the test's temporary directory, so a setting made by one is seen by the next run of the
// other. After each test the library's reply log is checked for replies still outstanding.
constexpr const char* kNoBmcNote = "IMPORTANT NOTE!\nThe KIV is unable to communicate with the BMC.";

size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    // The search resumes one character after the last hit, so overlapping occurrences are counted
    // too.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

class MapInitTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;

    // The steps are taken by value because the driver's path is put in front of them. Status 0 is
    // required even where a start fails: the driver reports such failures in its output and exits
    // 2 only for a step it does not know.
    testsupport::RunResult Driver(std::vector<std::string> steps,
                                  const std::string& libDir = testsupport::LibDir())
    {
        steps.insert(steps.begin(), std::string(KORVEX_BUILD_DIR) + "/tests/mapinit_driver");
        testsupport::RunOptions options;
        options.env["KIVSIM_STATE"] = dir.path();
        options.env["LD_LIBRARY_PATH"] = libDir;
        testsupport::RunResult result = testsupport::Run(steps, options);
        EXPECT_EQ(result.status, 0) << result.err;
        return result;
    }

    void Kivctl(std::vector<std::string> args)
    {
        args.insert(args.begin(), testsupport::BinPath("kivctl"));
        testsupport::RunOptions options;
        options.env["KIVSIM_STATE"] = dir.path();
        testsupport::RunResult result = testsupport::Run(args, options);
        // ASSERT leaves only this helper; the calling test carries on after a failure here.
        ASSERT_EQ(result.status, 0) << result.err;
    }

    void TearDown() override
    {
        // Every reply the library handed out was released.
        std::string replies = testsupport::ReadFile(dir.file("hostbridge.replies"));
        std::regex outstanding("outstanding=([0-9]+)");
        for (std::sregex_iterator it(replies.begin(), replies.end(), outstanding), end;
             it != end; ++it) {
            EXPECT_EQ((*it)[1], "0") << replies;
        }
    }
};

TEST_F(MapInitTest, StartsOnceAgainstTheLibraryAndStopsInReverse)
{
    testsupport::RunResult r =
        Driver({"map", "map", "connect", "get", "OEM_QARN_BMC", "Name", "unmap", "unmap"});
    // The second map and the second unmap both answer 0, and the table pointer is already null
    // after the first unmap.
    EXPECT_EQ(r.out,
              "MapInit rc=0\n"
              "MapInit rc=0\n"
              "connect rc=0\n"
              "get rc=0 Baseboard Management Controller\n"
              "MapUninit rc=0 table=null\n"
              "MapUninit rc=0 table=null\n");
    EXPECT_EQ(r.out.find("IMPORTANT NOTE!"), std::string::npos);
}

TEST_F(MapInitTest, TheTraceShowsStartUpAndLazyCreation)
{
    testsupport::RunResult r = Driver(
        {"-d", "map", "connect", "get", "OEM_QARN_BMC", "Name", "get", "OEM_QARN_BMC", "Name"});
    EXPECT_NE(r.out.find("Objmgr Init time: "), std::string::npos);
    EXPECT_TRUE(std::regex_search(
        r.out, std::regex("MAP Initialized, time to init = [0-9]+ milliseconds\n")));
    // Two gets but one creation: the second finds the class already there.
    EXPECT_EQ(Count(r.out, "IN CLASSNAME: OEM_QARN_BMC\n"), 1u);
    EXPECT_GE(Count(r.out, "OUT CLASSNAME: OEM_QARN_BMC\n"), 1u);
    // No unmap step was given; this line comes from the driver stopping a layer that is still
    // started at its end.
    EXPECT_TRUE(std::regex_search(
        r.out, std::regex("MAP Uninitialized, time to uninit = [0-9]+ milliseconds\n")));
}

TEST_F(MapInitTest, WithoutTheLibraryTheLayerDoesNotStart)
{
    // The directory does not exist, so the loader finds no library there.
    testsupport::RunResult r =
        Driver({"-d", "map", "connect", "unmap"}, dir.file("no-such-dir"));
    EXPECT_NE(r.out.find("MapInit rc=23\n"), std::string::npos);
    EXPECT_NE(r.out.find("connect rc=1\n"), std::string::npos);
    // Nothing started is released, so the second attempt already finds the
    // memory manager in place and stops there.
    EXPECT_EQ(Count(r.out, kNoBmcNote), 1u);
    EXPECT_EQ(Count(r.out, "MAP is not initialized, exiting...\n"), 3u);
    EXPECT_EQ(r.out.find("MAP Initialized"), std::string::npos);
    EXPECT_NE(r.out.find("MapUninit rc=0 table=set\n"), std::string::npos);
}

TEST_F(MapInitTest, ControllerTypeAndMiddlewareQueries)
{
    testsupport::RunResult r = Driver({"map", "kivtype", "mw"});
    EXPECT_NE(r.out.find("kivtype=1\n"), std::string::npos);   // the simulation's modular Kiv
    // Changes the type in the shared state directory, so only the second driver run sees it; r
    // still holds the output of the first.
    Kivctl({"type", "0x01"});
    EXPECT_NE(Driver({"map", "kivtype"}).out.find("kivtype=0\n"), std::string::npos);
    // The pass-through slots are empty until the extension layer fills them:
    // the question cannot be asked, which reads as no middleware.
    EXPECT_NE(r.out.find("mw=1\n"), std::string::npos);
}

}  // namespace
