/*
 * Tests of the operating system layer against the real system: sleeping, tick counts, file checks,
 * single-key input, running programs, semaphore locks and time zone offsets. Several tests change
 * state of the whole process, such as the alarm timer and its handler, standard input or the TZ
 * variable, and put it back before they end. The input tests use a pipe and a pseudo-terminal in
 * place of a keyboard. Time limits leave wide margins for a busy machine.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "oslib.h"
#include "proc.hpp"
#include "tracelog.h"

namespace {

using Clock = std::chrono::steady_clock;

// The steady clock does not jump when the system time is set, so the differences can be trusted.
long ElapsedMs(Clock::time_point since)
{
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

// The handler does nothing but must exist: by default SIGALRM ends the process, and an ignored
// signal would not interrupt a sleep.
void OnAlarm(int) {}

// Interval timer delivering SIGALRM without SA_RESTART, so nanosleep sees EINTR.
class AlarmEvery {
public:
    // Both times are in microseconds and must stay below 1000000, or setitimer refuses them. An
    // interval of 0 fires once.
    explicit AlarmEvery(long firstUs, long intervalUs)
    {
        struct sigaction action{};
        action.sa_handler = OnAlarm;
        // The handler goes in before the timer starts, so no alarm can meet the default action.
        sigaction(SIGALRM, &action, &old_);
        itimerval t{};
        t.it_value.tv_usec = firstUs;
        t.it_interval.tv_usec = intervalUs;
        setitimer(ITIMER_REAL, &t, nullptr);
    }
    ~AlarmEvery()
    {
        itimerval off{};
        // The timer stops before the old action returns; in the other order a late alarm could end
        // the test program.
        setitimer(ITIMER_REAL, &off, nullptr);
        sigaction(SIGALRM, &old_, nullptr);
    }

private:
    struct sigaction old_{};
};

TEST(OSSleep, SleepsTheWholeTimeAndResumesAfterASignal)
{
    auto start = Clock::now();
    EXPECT_EQ(OSSleep(0), 0u);
    EXPECT_LT(ElapsedMs(start), 50);

    start = Clock::now();
    {
        AlarmEvery once(20000, 0);  // one interruption 20 ms in
        EXPECT_EQ(OSSleep(120), 0u);
    }
    // The alarm comes after 20 ms, so a sleep that ended there would fall far short. The remaining
    // 100 ms or so must be slept too.
    EXPECT_GE(ElapsedMs(start), 120);
}

TEST(OSSleep, GivesUpAfterTenResumptions)
{
    // Signals keep cutting the sleep short. If it is resumed ten times, it ends after about 22 ms,
    // reports failure with a nonzero result and stays well below the full second.
    AlarmEvery often(2000, 2000);  // every 2 ms during a 1 s sleep
    const auto start = Clock::now();
    EXPECT_NE(OSSleep(1000), 0u);
    EXPECT_LT(ElapsedMs(start), 900);
}

TEST(OSTicks, TimeDiffWrapsModulo32Bits)
{
    const uint32_t now = OSGetTickCount();
    // With now = 5 the start is 0xFFFFFFE5, and subtracting it in 32 bits still gives 32. The
    // upper limit allows for a slow machine.
    const uint32_t diff = OSGetTimeDiff(now - 32u);  // across 0 when now < 32
    EXPECT_GE(diff, 32u);
    EXPECT_LT(diff, 32u + 10000u);
    EXPECT_EQ(static_cast<uint32_t>(0x10u - 0xFFFFFFF0u), 32u);
    // The earlier reading must be the one subtracted; the other way round, a single tick between
    // the calls would wrap to a huge number.
    const uint32_t t = GetTickCount();
    EXPECT_LT(OSGetTickCount() - t, 10000u);
}

TEST(OSFileExists, FilesDirectoriesFifosAndMissing)
{
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.file("f"), "x");
    EXPECT_EQ(OSFileExists(dir.file("f").c_str()), 1u);
    EXPECT_EQ(OSFileExists(dir.path().c_str()), 1u);
    EXPECT_EQ(OSFileExists(dir.file("missing").c_str()), 0u);
    EXPECT_EQ(OSFileExists(nullptr), 0u);
    // Opening a FIFO for reading normally waits for a writer, so the check has to work without
    // such an open.
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    EXPECT_EQ(OSFileExists(dir.file("fifo").c_str()), 1u);  // and does not block
}

TEST(OSIsAdmin, FollowsTheEffectiveUser) { EXPECT_EQ(OSIsAdmin(), geteuid() == 0 ? 1u : 0u); }

// Runs body with standard input replaced by fd; restores it afterwards.
template <typename F>
void WithStdin(int fd, F body)
{
    // The duplicate keeps the real standard input open while fd takes its place. The restore comes
    // after body, so body must return normally; a fatal assertion inside a lambda leaves just the
    // lambda.
    const int saved = dup(STDIN_FILENO);
    dup2(fd, STDIN_FILENO);
    // The end-of-file mark of the stream sticks once set, so it is cleared both before the body
    // and after it, or later reads could fail at once.
    clearerr(stdin);
    body();
    dup2(saved, STDIN_FILENO);
    close(saved);
    clearerr(stdin);
}

TEST(Getch, ReadsOneCharacterFromAPipeThenEndOfInput)
{
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    ASSERT_EQ(write(p[1], "y", 1), 1);
    // With the writing end closed, the second read meets the end of input instead of waiting for
    // more.
    close(p[1]);
    WithStdin(p[0], [] {
        EXPECT_EQ(getch(), 'y');
        EXPECT_EQ(getch(), EOF);
    });
    close(p[0]);
}

TEST(Getch, TerminalModeOnlyForTheReadAndRestoredAfterwards)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    termios before{};
    ASSERT_EQ(tcgetattr(slave, &before), 0);
    // The terminal must start in line mode, or the switch watched below would prove nothing.
    ASSERT_NE(before.c_lflag & ICANON, 0u);
    // The key arrives only once getch has switched the terminal: no line end
    // is needed and nothing is echoed.
    int key = 0;
    WithStdin(slave, [&] {
        // getch blocks until a key comes, so it runs in a thread while this one polls the
        // settings, up to 2000 times with 1 ms between.
        std::thread reader([&] { key = getch(); });
        termios during{};
        for (int i = 0; i < 2000; ++i) {
            tcgetattr(slave, &during);
            if ((during.c_lflag & ECHO) == 0) {
                break;
            }
            usleep(1000);
        }
        EXPECT_EQ(during.c_lflag & (ECHO | ICANON), 0u);
        // No line end follows the key, so in line mode the read would keep waiting.
        EXPECT_EQ(write(master, "k", 1), 1);
        // The join comes before key is read and before standard input is restored.
        reader.join();
    });
    EXPECT_EQ(key, 'k');
    termios after{};
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    // Both structs start zeroed, so bytes that tcgetattr does not fill compare equal.
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    // If nothing was echoed there is nothing to read, and a blocking read would hang the test.
    fcntl(master, F_SETFL, O_NONBLOCK);
    char echo = 0;
    EXPECT_LT(read(master, &echo, 1), 1);

    // End of input (the terminal hung up) restores the settings too.
    close(master);
    WithStdin(slave, [] { EXPECT_EQ(getch(), EOF); });
    termios atEnd{};
    // After the hang-up the settings may no longer be readable; they are compared only if they
    // are.
    if (tcgetattr(slave, &atEnd) == 0) {
        EXPECT_EQ(atEnd.c_lflag, before.c_lflag);
    }
    close(slave);
}

TEST(OSExecuteCommand, CapturesOutputWithoutAShell)
{
    char out[64];
    // A shell would split this at the semicolon and run id. Getting the text back unchanged shows
    // that arguments reach the program as they are.
    const char* const echo[] = {"/bin/echo", "a;b $(id) `id` | x", nullptr};
    EXPECT_EQ(OSExecuteCommand(echo, 1, out, sizeof out), 0);
    EXPECT_STREQ(out, "a;b $(id) `id` | x\n");

    // Output beyond size-1 bytes is discarded and the child is not left hanging.
    const char* const lots[] = {"/bin/sh", "-c", "yes | head -c 1000000", nullptr};
    char small[5];
    EXPECT_EQ(OSExecuteCommand(lots, 1, small, sizeof small), 0);
    EXPECT_STREQ(small, "y\ny\n");

    const char* const missing[] = {"/nonexistent/program", nullptr};
    // With output captured, a program that cannot start gives 1; without capture it gives
    // OS_EXEC_CHILD_FAILED, as the next test shows.
    EXPECT_EQ(OSExecuteCommand(missing, 1, out, sizeof out), 1);
    EXPECT_EQ(OSExecuteCommand(echo, 1, out, 0), 1);
    EXPECT_EQ(OSExecuteCommand(nullptr, 1, out, sizeof out), 1);
}

TEST(OSExecuteCommand, ExitStatusesWhenWaiting)
{
    const char* const three[] = {"/bin/sh", "-c", "exit 3", nullptr};
    EXPECT_EQ(OSExecuteCommand(three, 1, nullptr, 0), 3);
    const char* const ok[] = {"/bin/true", nullptr};
    EXPECT_EQ(OSExecuteCommand(ok, 1, nullptr, 0), 0);
    const char* const killed[] = {"/bin/sh", "-c", "kill -9 $$", nullptr};
    // A child ended by a signal has no exit status, and 1 stands in for it, the same value as a
    // plain exit 1.
    EXPECT_EQ(OSExecuteCommand(killed, 1, nullptr, 0), 1);
    const char* const missing[] = {"/nonexistent/program", nullptr};
    EXPECT_EQ(OSExecuteCommand(missing, 1, nullptr, 0), OS_EXEC_CHILD_FAILED);
    // Not found by PATH either: argv[0] is a path.
    const char* const bare[] = {"true", nullptr};
    EXPECT_EQ(OSExecuteCommand(bare, 1, nullptr, 0), OS_EXEC_CHILD_FAILED);

    // Without waiting no status is known.
    EXPECT_EQ(OSExecuteCommand(ok, 0, nullptr, 0), 1);
    // A missing program gives the same 1 as a good one here, so a caller that does not wait cannot
    // learn of the failure.
    EXPECT_EQ(OSExecuteCommand(missing, 0, nullptr, 0), 1);
}

TEST(OSProcessRunning, MissingNamesAreNotFound)
{
    EXPECT_EQ(OSProcessRunning(nullptr), 0u);
    EXPECT_EQ(OSProcessRunning("no-such-process-name-xyzzy"), 0u);
}

TEST(OSLock, AcquireReleaseOnAPrivateOwnerOnlySet)
{
    OSLock* lock = OSLockInit("cfg");
    ASSERT_NE(lock, nullptr);
    EXPECT_STREQ(lock->name, "cfg");
    semid_ds info{};
    ASSERT_EQ(semctl(lock->semId, 0, IPC_STAT, &info), 0);
    EXPECT_EQ(info.sem_perm.mode & 0777, 0600u);
    EXPECT_EQ(OSLockAcquire(lock), 1u);
    // The semaphore holds 1 while free and 0 while taken.
    EXPECT_EQ(semctl(lock->semId, 0, GETVAL), 0);
    EXPECT_EQ(OSLockRelease(lock), 1u);
    EXPECT_EQ(semctl(lock->semId, 0, GETVAL), 1);
    // A System V semaphore set outlives the process until it is removed, so each successful init
    // is paired with an uninit.
    EXPECT_EQ(OSLockUninit(lock), 1u);

    OSLock* unnamed = OSLockInit(nullptr);
    ASSERT_NE(unnamed, nullptr);
    EXPECT_EQ(OSLockUninit(unnamed), 1u);

    EXPECT_EQ(OSLockInit(std::string(256, 'n').c_str()), nullptr);
    // The zeroed record has semId 0, which can be the id of a real set, so it must be refused
    // before any semaphore call.
    OSLock fake{};
    EXPECT_EQ(OSLockAcquire(&fake), 0u);
    EXPECT_EQ(OSLockRelease(nullptr), 0u);
    EXPECT_EQ(OSLockUninit(&fake), 0u);
}

TEST(OSTimezone, OffsetsOfTheLocalZone)
{
    const char* saved = std::getenv("TZ");
    // The value is copied because setenv may invalidate the pointer returned by getenv.
    const std::string old = saved != nullptr ? saved : "";
    setenv("TZ", "EST5EDT", 1);
    tzset();
    // Offsets are in minutes and negative to the west: five hours behind UTC is -300. Both results
    // must hold in summer and winter alike, since the test sets no date.
    EXPECT_EQ(OSGetTimezoneOffset(), -300);
    EXPECT_EQ(OSGetDaylightOffset(), 60);
    setenv("TZ", "UTC0", 1);
    tzset();
    EXPECT_EQ(OSGetTimezoneOffset(), 0);
    EXPECT_EQ(OSGetDaylightOffset(), 0);
    if (saved != nullptr) {
        setenv("TZ", old.c_str(), 1);
    } else {
        // Unset and empty differ: without TZ the system's own zone applies, while an empty value
        // means UTC.
        unsetenv("TZ");
    }
    tzset();
}

}  // namespace
