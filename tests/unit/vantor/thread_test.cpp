// Worker-thread groups and counted iteration.
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vncmd.h"

namespace {

// Runs the framework's thread groups and counted iteration against callbacks that record their
// work in a Tally, passed to them as the untyped pointer. The Tally's counters are atomic because
// the threads of a group share one. The fixture attaches the module before a test and detaches it
// after, and gives the control a temporary file as error stream so that refusals can be compared
// as text. A Tally sits on the test's stack, so its group has to be destroyed before the Tally
// leaves scope.
class VNCmdThreads : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(VNCmdModuleAttach(), TRUE);
        err_ = std::tmpfile();
        ctl_.pErrStream = err_;
        ctl_.pOutStream = stdout;
    }
    void TearDown() override {
        VNCmdModuleDetach();
        std::fclose(err_);
    }
    std::string Errors() {
        // Errors are written through this same FILE, so they are flushed and the position reset
        // before reading. At most 1023 bytes come back.
        std::fflush(err_);
        std::rewind(err_);
        char buf[1024] = {};
        const size_t n = std::fread(buf, 1, sizeof buf - 1, err_);
        return std::string(buf, n);
    }
    // The pointers lead into the strings of storage, which must stay alive and unchanged in size
    // while the words are used.
    std::vector<astring*> Words(std::vector<std::string>& storage) {
        std::vector<astring*> w;
        for (auto& s : storage) w.push_back(s.data());
        return w;
    }
    VNCmdControl ctl_{};
    FILE* err_ = nullptr;
};

struct Tally {
    std::atomic<int> calls{0};
    std::atomic<int> finished{0};
    // Starts below index 0, so the first thread's index counts as a new maximum.
    std::atomic<int> maxIndex{-1};
    // Indexes start at 0, so -1 matches no call and leaves the failure switched off; signalAt
    // works the same way.
    int failAt = -1;
    int signalAt = -1;
};

s32 CountThread(void* p, s32 index, s32) {
    auto* t = static_cast<Tally*>(p);
    t->calls.fetch_add(1);
    int seen = t->maxIndex.load();
    // A failed exchange reloads seen, so the loop ends once this index is stored or a higher one
    // is found. With index 2 and seen 0, another thread storing 4 makes seen 4 and nothing is
    // written.
    while (index > seen && !t->maxIndex.compare_exchange_weak(seen, index)) {
    }
    t->finished.fetch_add(1);
    return 0;
}

// Runs until asked to stop: by the module's exit mark or its group's stop.
s32 UntilStopped(void* p, s32, s32) {
    auto* t = static_cast<Tally*>(p);
    // Counted on entry, so a test can wait until the whole group is running before it stops it.
    t->calls.fetch_add(1);
    while (!VNCmdIsModuleExiting()) SMThreadYield();
    t->finished.fetch_add(1);
    return 0;
}

s32 Iteration(void* p, s32 index, s32) {
    auto* t = static_cast<Tally*>(p);
    t->calls.fetch_add(1);
    // The signal is handled in this thread before raise returns, so the call that raises it still
    // finishes and is counted.
    if (index == t->signalAt) raise(SIGINT);
    return index == t->failAt ? 42 : 0;
}

TEST_F(VNCmdThreads, ThreadCountFromParameterAndLimits) {
    struct Case {
        std::vector<std::string> words;
        s32 status;
        int threads;
    };
    // The name matches in either case, -1 means the maximum of 64, and an unreadable number falls
    // back to the default of 3. 0 and 65 lie outside 1 to 64 and give 271.
    const std::vector<Case> cases = {
        {{}, 0, 3}, {{"numthreads=5"}, 0, 5}, {{"NUMTHREADS=-1"}, 0, 64}, {{"numthreads=x"}, 0, 3},
        {{"numthreads=0"}, 271, 0}, {{"numthreads=65"}, 271, 0},
    };
    // Copied because Words needs writable strings and the table is const.
    for (Case c : cases) {
        Tally t;
        auto w = Words(c.words);
        s32 status = -7;
        VNCmdNThreadControl* g =
            VNCmdNThreadCreate(&ctl_, static_cast<s32>(w.size()), w.data(), CountThread, &t, &status, 1, 64, 3);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(g != nullptr, c.status == 0);
        // Refused cases arrive here with a null group, so join and destroy have to accept null.
        VNCmdNThreadJoin(g, SM_WAIT_MSECS_INFINITE);
        VNCmdNThreadDestroy(g);
        EXPECT_EQ(t.finished.load(), c.threads);
        if (c.threads) {
            EXPECT_EQ(t.maxIndex.load(), c.threads - 1);
        }
    }
    // One line for 0 and one for 65; the unreadable "x" takes the default without a message.
    EXPECT_EQ(Errors(), "Parameter numthreads exceeds limits min: 1 max: 64\n"
                        "Parameter numthreads exceeds limits min: 1 max: 64\n");
    s32 status = 0;
    EXPECT_EQ(VNCmdNThreadCreate(nullptr, 0, nullptr, CountThread, nullptr, &status, 1, 64, 1), nullptr);
    EXPECT_EQ(status, -1);
}

TEST_F(VNCmdThreads, EmptyGroupJoinsAtOnce) {
    s32 status = -7;
    // Zero threads still give a group, so null keeps its meaning of failure, and the endless join
    // has nothing to wait for.
    VNCmdNThreadControl* g = VNCmdNThreadCreateNum(&ctl_, CountThread, nullptr, &status, 0);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(status, 0);
    VNCmdNThreadJoin(g, SM_WAIT_MSECS_INFINITE);
    VNCmdNThreadDestroy(g);
}

TEST_F(VNCmdThreads, DestroyStopsRunningThreadsAndWaitsForThem) {
    Tally t;
    s32 status = -7;
    VNCmdNThreadControl* g = VNCmdNThreadCreateNum(&ctl_, UntilStopped, &t, &status, 8);
    ASSERT_NE(g, nullptr);
    while (t.calls.load() < 8) SMThreadYield();
    VNCmdNThreadDestroy(g);  // the module is still active
    EXPECT_EQ(t.finished.load(), 8);
    // The workers saw their group's stop through this same call, yet outside the group it still
    // answers FALSE.
    EXPECT_EQ(VNCmdIsModuleExiting(), FALSE);
}

TEST_F(VNCmdThreads, JoinReturnsWhenTheModuleExits) {
    Tally t;
    s32 status = -7;
    VNCmdNThreadControl* g = VNCmdNThreadCreateNum(&ctl_, UntilStopped, &t, &status, 4);
    ASSERT_NE(g, nullptr);
    while (t.calls.load() < 4) SMThreadYield();
    // Raised after the four threads have started, so it is the exit mark that ends their loops.
    raise(SIGTERM);
    VNCmdNThreadJoin(g, 100);
    VNCmdNThreadDestroy(g);
    EXPECT_EQ(t.finished.load(), 4);
}

TEST_F(VNCmdThreads, IterationCountsStopsAndLimits) {
    {
        Tally t;
        s32 status = -7;
        EXPECT_EQ(VNCmdFunctionIteratorNum(&ctl_, Iteration, &t, &status, 5, 0), 0);
        EXPECT_EQ(t.calls.load(), 5);
        EXPECT_EQ(status, 0);
    }
    {
        Tally t;
        EXPECT_EQ(VNCmdFunctionIteratorNum(&ctl_, Iteration, &t, nullptr, 0, 0), 0);
        EXPECT_EQ(t.calls.load(), 0);
    }
    {
        Tally t;
        // Indexes 0 and 1 return 0 and index 2 returns 42, which ends the run after three of ten
        // calls.
        t.failAt = 2;
        s32 status = -7;
        EXPECT_EQ(VNCmdFunctionIteratorNum(&ctl_, Iteration, &t, &status, 10, 0), 42);
        EXPECT_EQ(status, 42);
        EXPECT_EQ(t.calls.load(), 3);
    }
    for (const char* word : {"numiterate=0", "numiterate=11"}) {
        std::vector<std::string> storage{word};
        auto w = Words(storage);
        Tally t;
        // The limits are checked before the first call, so a refused count leaves the tally at
        // zero.
        EXPECT_EQ(VNCmdFunctionIterator(&ctl_, 1, w.data(), Iteration, &t, nullptr, 1, 10, 1), 271) << word;
        EXPECT_EQ(t.calls.load(), 0);
    }
    EXPECT_EQ(Errors(), "Parameter numiterate exceeds limits min: 1 max: 10\n"
                        "Parameter numiterate exceeds limits min: 1 max: 10\n");
    std::vector<std::string> storage{"numiterate=4", "pausemsecs=1"};
    auto w = Words(storage);
    Tally t;
    EXPECT_EQ(VNCmdFunctionIterator(&ctl_, 2, w.data(), Iteration, &t, nullptr, 1, 10, 1), 0);
    EXPECT_EQ(t.calls.load(), 4);
    EXPECT_EQ(VNCmdFunctionIterator(nullptr, 0, nullptr, Iteration, &t, nullptr, 1, 10, 1), 271);
}

TEST_F(VNCmdThreads, EndlessIterationEndsWhenTheModuleExits) {
    Tally t;
    t.signalAt = 2;
    s32 status = -7;
    const auto t0 = std::chrono::steady_clock::now();
    // A count of -1 repeats without end. Indexes 0, 1 and 2 run with 200 ms pauses between them,
    // and an exit by signal still counts as success.
    EXPECT_EQ(VNCmdFunctionIteratorNum(&ctl_, Iteration, &t, &status, -1, 200), 0);
    EXPECT_EQ(t.calls.load(), 3);
    // Two pauses ran; the one after the signal ended at once.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(1000));
    EXPECT_EQ(status, 0);
}

}  // namespace
