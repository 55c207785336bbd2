/*
 * Runs the life of both redirections, from the channel's connection to the program's exit status.
 * RunRedirections connects each requested medium and starts its session thread, then loops over
 * the stop menu, while a watcher thread stops image media the server ejected. The threads meet in
 * atomic flags: a medium's stop flag ends its session and takes it off the menu, and a byte in a
 * pipe makes the main thread read the flags again. The watcher is joined before the redirection
 * objects go, since it calls into them, and each object joins its session before closing its
 * channel.
 */
#include "mediaredirect.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <fcntl.h>
#include <poll.h>

#include <cerrno>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "console.hpp"

std::unique_ptr<CDRedirect> pCdRedir;
std::unique_ptr<FDRedirect> pFdRedir;
// The numbers the current menu offers for each medium; 0 while it is not offered.
std::atomic<int> m_stopcd{0}, m_stopfd{0};

namespace {

void Say(const char* text) {
    std::printf("%s\n", text);
    std::fflush(stdout);
}

// Refuses a text that does not fit together with its final zero instead of cutting it: a size of
// 16 takes 15 characters. Null counts as empty.
bool CopyText(char* to, size_t size, const char* from) {
    size_t n = from ? std::strlen(from) : 0;
    if (n >= size) return false;
    std::memcpy(to, from, n);
    to[n] = '\0';
    return true;
}

}  // namespace

// Keeps the pointers, not copies, so the strings must outlive the object. RunRedirections passes
// texts of its settings and destroys the objects before it returns.
MediaRedirect::MediaRedirect(int sslFlag, const char* mediaPath, const char* address, const char* token, int port,
                             int imageFlag)
    : m_mediaPath(mediaPath), m_sslFlag(sslFlag), m_address(address), m_port(port), m_token(token),
      m_imageFlag(imageFlag) {}

// The order matters: the wake-up ends a receive that could block for good, the join waits until
// the session has let go of the socket, and only then is the channel closed.
MediaRedirect::~MediaRedirect() {
    WakeChannel();
    if (m_thread.joinable()) m_thread.join();
    if (m_sslFlag) SSL_ShutDownClient(&m_sslSocket, m_socket);
    else if (m_socket > 0) ShutDownClient(m_socket);
    m_socket = 0;
}

bool MediaRedirect::ConnectChannel() {
    if (m_sslFlag) {
        // A TLS channel lives in m_sslSocket, so m_socket is just 1 or 0 here; on a plain channel
        // it is the descriptor. Either way 0 means that there is no channel.
        m_socket = SSL_InitializeClient(&m_sslSocket, m_address, m_port) == 1 ? 1 : 0;
    } else {
        int fd = InitializeClient(m_address, m_port, 0);
        m_socket = fd < 0 ? 0 : fd;
    }
    return m_socket > 0;
}

// Does not close a plain descriptor, only shuts it down: the session thread may still be using it,
// and a closed number could be given to another file.
void MediaRedirect::WakeChannel() {
    if (m_socket <= 0) return;
    if (m_sslFlag) m_sslSocket.Interrupt();
    else shutdown(m_socket, SHUT_RDWR);
}

bool MediaRedirect::StartThread(void (*body)(REDIRECT_PARAMS*)) {
    // The thread works through pointers to this object's members, so the object must stay in place
    // until the thread is joined.
    m_params.socket = &m_socket;
    m_params.sslSocket = &m_sslSocket;
    m_params.sslFlag = m_sslFlag;
    if (!CopyText(m_params.path, sizeof m_params.path, m_mediaPath) ||
        !CopyText(m_params.token, sizeof m_params.token, m_token)) {
        Say("Error creating thread");
        return false;
    }
    try {
        m_thread = std::thread(body, &m_params);
    } catch (const std::system_error&) {
        Say("Error creating thread");
        return false;
    }
    return true;
}

// What the start and stop of a medium differ in.
struct MediumSpec {
    // References to the flags the session code uses too, so a change made through this table is
    // seen by the session's thread.
    std::atomic<int>& killer;
    std::atomic<int>& image;
    std::atomic<int>& phase;
    std::atomic<int>& failed;
    const char* driveText;
    const char* connectFailure;
    const char* stopText;
};

const MediumSpec kFdSpec{floppykiller, floppyimage, fdSessionPhase, fdSessionFailed,
                         "Redirecting Floppy/USB drive.. %s \n", "Floppy Redirection:Unable to connect to Floppy Server",
                         "Stop Floppy/USB Redirection received "};
const MediumSpec kCdSpec{cdromkiller, cdromimage, cdSessionPhase, cdSessionFailed,
                         "Redirecting CD/DVD Drive.. %s \n", "CDROM Redirection:Unable to connect to CDROM Server",
                         "Stop CD/DVD Redirection received... "};

namespace {

// Makes the medium's reader: the image reader or the drive reader.
template <class Reader>
void NewReader(std::unique_ptr<Reader>& reader, const MediumSpec& m, const char* path, int imageFlag,
               std::unique_ptr<Reader> (*image)(), std::unique_ptr<Reader> (*drive)()) {
    m.image = 0;
    if (reader) { reader->CloseDevice(); reader.reset(); }
    if (imageFlag) {
        std::printf("Redirecting Image... %s \n", path);
        reader = image();
        // Only a medium marked as an image has its eject command acted on by the session, and
        // RunRedirections starts the watcher only if a medium is marked.
        m.image = 1;
    } else {
        std::printf(m.driveText, path);
        reader = drive();
    }
    std::fflush(stdout);
}

}  // namespace

// Returns 1 only when the channel cannot be opened. No session thread exists then to release the
// reader, so it is done here.
int MediaRedirect::Start(const MediumSpec& m, void (*body)(REDIRECT_PARAMS*), void (*releaseReader)()) {
    if (!ConnectChannel()) {
        m.killer = 1;
        m.failed = 1;
        Say(m.connectFailure);
        releaseReader();
        return 1;
    }
    // Set before the thread exists; otherwise WaitForSessions could find the phase still idle and
    // return before the session has reported.
    m.phase = kPhaseAuthenticating;
    if (!StartThread(body)) m.phase = kPhaseEnded;
    return 0;
}

int MediaRedirect::Stop(const MediumSpec& m) {
    Say(m.stopText);
    // Set before the channel is woken, so that the session, when its receive fails, takes this for
    // a stop and not for a lost connection.
    m.killer = 1;
    m.image = 0;
    WakeChannel();
    return 0;
}

int FDRedirect::StartRedirection() {
    NewReader(gFloppyReader, kFdSpec, m_mediaPath, m_imageFlag, NewFloppyImgFileReader, NewLinuxFloppyReader);
    return Start(kFdSpec, FloppyRedir, [] { gFloppyReader.reset(); });
}

int FDRedirect::StopRedirection() { return Stop(kFdSpec); }

int CDRedirect::StartRedirection() {
    NewReader(gCDROMReader, kCdSpec, m_mediaPath, m_imageFlag, NewCDROMImgFileReader, NewLinuxMediaReader);
    return Start(kCdSpec, CDRedir, [] { gCDROMReader.reset(); });
}

int CDRedirect::StopRedirection() { return Stop(kCdSpec); }

namespace {

// The end of the program, decided by the main thread or the eject watcher.
std::mutex g_endMutex;
std::condition_variable g_endCv;
bool g_ending = false;               // the main thread is leaving the menu
std::atomic<int> g_watcherEnded{0};  // the watcher stopped the last medium
std::atomic<int> g_watcherRunning{0};
std::atomic<int> g_menuAfterEject{0};  // the next menu follows an eject
int g_wake[2] = {-1, -1};            // wakes the main thread's menu read
std::thread g_watcher;

// The pipe does not block: when it is full the byte is dropped, and those already in it wake the
// menu just as well.
void WakeMenu() {
    if (g_wake[1] < 0) return;
    char b = 1;
    ssize_t w = write(g_wake[1], &b, 1);
    (void)w;
}

// Must run before the flags are read. A wake-up written after the draining stays in the pipe and
// ends the next wait at once, so no change of a flag is slept through.
void DrainWake() {
    char buf[64];
    if (g_wake[0] < 0) return;
    while (read(g_wake[0], buf, sizeof buf) > 0) {}
}

// Waits up to the time given for a wake-up of the menu.
void WaitWake(int ms) {
    if (g_wake[0] < 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return;
    }
    // The byte is left in the pipe for DrainWake. A signal starts the wait again with the full
    // time.
    pollfd p{g_wake[0], POLLIN, 0};
    while (poll(&p, 1, ms) < 0 && errno == EINTR) {}
}

// Waits up to 3 seconds for the sessions to authenticate and report.
void WaitForSessions() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < deadline) {
        // A medium that was not requested is still in its idle phase, so it does not hold up the
        // wait.
        if (cdSessionPhase != kPhaseAuthenticating && fdSessionPhase != kPhaseAuthenticating) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Numbers only the media still running: with both, floppy is 1 and CD 2; with the floppy stopped,
// CD becomes 1. floppyEntry is a format that takes the number.
void PrintStopMenu(const char* floppyEntry) {
    std::printf("\nEnter the Media to be stopped from redirecting... \n");
    if (floppykiller) std::printf("Floppy/USB is not redirected at this time ..\n");
    if (cdromkiller) std::printf("CD/DVD is not redirected at this time ..\n");
    int next = 1;
    if (!floppykiller) {
        m_stopfd = 1;
        std::printf(floppyEntry, 1);
        next = 2;
    }
    if (!cdromkiller) {
        m_stopcd = next;
        std::printf("%d.Cdrom/DVD  \n", next);
    }
    std::fflush(stdout);
}

void StopAll() {
    if (pFdRedir && !floppykiller) pFdRedir->StopRedirection();
    if (pCdRedir && !cdromkiller) pCdRedir->StopRedirection();
}

// A medium that was not requested counts as stopped, as RunRedirections sets its flag at the
// start.
bool BothStopped() { return floppykiller && cdromkiller; }

}  // namespace

// The caller sets m_HandleEjectCmd first, without the mutex. Taking the mutex here means the
// watcher is either already waiting and gets the notice, or has yet to test the flag and finds it
// set.
void NotifyEjectWatcher() {
    std::lock_guard<std::mutex> lock(g_endMutex);
    g_endCv.notify_all();
}

void NotifyMenu() { WakeMenu(); }

void HandleEjectCommand() {
    // With both media stopped the loop still goes on for a pending eject: the session sets the
    // stop flag itself, and the eject has yet to be handled here.
    while (!BothStopped() || m_HandleEjectCmd) {
        // No image left to eject: nothing to watch. (The menu ends the
        // program when the user stopped the last medium.)
        if (!floppyimage && !cdromimage) break;
        {
            std::unique_lock<std::mutex> lock(g_endMutex);
            while (!m_HandleEjectCmd && !g_ending) {
                std::fflush(stdout);
                g_endCv.wait_for(lock, std::chrono::seconds(1));
            }
            if (g_ending) break;
        }
        bool stopped = true;
        // The session leaves the image flag set when it marks an eject, whereas a stop from the
        // menu clears it, so a medium stopped by the user is not matched here.
        if (floppykiller && floppyimage) {
            if (pFdRedir) pFdRedir->StopRedirection();
            floppyimage = 0;
        } else if (cdromkiller && cdromimage) {
            if (pCdRedir) pCdRedir->StopRedirection();
            cdromimage = 0;
        } else {
            stopped = false;
        }
        if (BothStopped()) {
            // The last medium is gone: the main thread ends the program with status 1.
            g_watcherEnded = 1;
            break;
        }
        // Cleared before the wake-up, because the main thread shows no menu while this is set and
        // the watcher is running.
        m_HandleEjectCmd = 0;
        if (!stopped) continue;
        // The main thread shows the menu again with the new numbers.
        g_menuAfterEject = 1;
        WakeMenu();
    }
    g_watcherRunning = 0;
    // A menu that waits for this watcher (an eject still set) goes on.
    if (m_HandleEjectCmd) WakeMenu();
}

int RunRedirections(const RelaySettings& s) {
    bool requested = s.m_redirectCd || s.m_redirectFloppy;
    // Both ends are non-blocking: DrainWake reads until the pipe is empty, and a thread that wakes
    // the menu must not hang. Without a pipe, WaitWake just sleeps.
    if (pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) g_wake[0] = g_wake[1] = -1;
    if (s.m_redirectCd) {
        pCdRedir = std::make_unique<CDRedirect>(s.sslFlag, s.CdImgIso.c_str(), s.m_ipaddr.c_str(),
                                                s.m_session_token.c_str(), s.m_CDPortNum, s.IsCDImg);
        // The result can be ignored: a failed connection sets the stop and failure flags, which
        // the menu loop and the exit status read.
        pCdRedir->StartRedirection();
    } else {
        cdromkiller = 1;
    }
    if (s.m_redirectFloppy) {
        pFdRedir = std::make_unique<FDRedirect>(s.sslFlag, s.FdImgIso.c_str(), s.m_ipaddr.c_str(),
                                                s.m_session_token.c_str(), s.m_FDPortNum, s.IsFloppyImg);
        pFdRedir->StartRedirection();
    } else {
        floppykiller = 1;
    }
    // The watcher runs from the start: an eject can come in the first seconds.
    if (floppyimage || cdromimage) {
        try {
            // Set before the thread starts; set afterwards, it could overwrite the 0 of a watcher
            // that has already ended, and the menu would wait for it.
            g_watcherRunning = 1;
            g_watcher = std::thread(HandleEjectCommand);
        } catch (const std::system_error&) {
            g_watcherRunning = 0;
            Say("Error creating thread");
        }
    }
    if (requested) WaitForSessions();

    int status = 0;
    for (;;) {
        // What woke the menu is read from the flags below.
        DrainWake();
        if (g_watcherEnded) {
            status = 1;
            break;
        }
        // An eject waits for the watcher, which stops the medium first (the
        // flags are read in the order the session sets them in reverse).
        bool stopped = BothStopped();
        if (m_HandleEjectCmd && g_watcherRunning) {
            // The limit of one second gets the loop going again even when the watcher clears the
            // eject without a wake-up or the pipe is missing.
            WaitWake(1000);
            continue;
        }
        if (stopped) {
            Say("No media is redirected...Quiting... ");
            break;
        }
        m_stopcd = 0;
        m_stopfd = 0;
        PrintStopMenu(g_menuAfterEject.exchange(0) ? "%d.Floppy/USB \n" : "%d.Floppy/USB  \n");
        int choice = get_choice(g_wake[0]);
        if (choice == kChoiceWake) continue;
        if (choice == kChoiceEof) {
            std::printf("\nEnd of input. Exiting.\n");
            StopAll();
            status = 1;
            break;
        }
        // The stop flag is tested again because a session can end while the menu is waiting: if
        // the floppy, offered as 1, has gone by then, a 1 is answered with "Invalid choice".
        if (choice == m_stopfd && !floppykiller) pFdRedir->StopRedirection();
        else if (choice == m_stopcd && !cdromkiller) pCdRedir->StopRedirection();
        else Say("Invalid choice");
    }
    {
        // Changed under the mutex, so the watcher cannot miss it between its test and its wait;
        // the join below would otherwise take up to a second longer.
        std::lock_guard<std::mutex> lock(g_endMutex);
        g_ending = true;
        g_endCv.notify_all();
    }
    if (g_watcher.joinable()) g_watcher.join();
    StopAll();
    // Each object joins its session thread before it goes.
    pFdRedir.reset();
    pCdRedir.reset();
    // Closed only after the objects are gone, since until its join a session thread can still
    // write to the pipe through NotifyMenu.
    for (int& fd : g_wake) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    // g_watcherEnded is read again here: the watcher can set it just after the loop tested it, and
    // the loop then ends through the stop flags with status 0.
    if (!requested || cdSessionFailed || fdSessionFailed || g_watcherEnded) status = 1;
    std::fflush(stdout);
    return status;
}
