// The command set's shim in front of the access library: command lines and
// files through the table, transport error texts, screen and log-file
// output by level, the password prompt and a few OS wrappers.
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "oslib.h"
#include "prompt.h"
#include "stdwrite.h"
#include "strlib.h"
#include "vaviz.h"

libkivInterface* pLibkiv = nullptr;
uint32_t g_verbo = 0;   // silent until vaviz_main has run
uint32_t g_log = 0;
char g_logfile[160] = "korvex.log";
FILE* g_fp = nullptr;
char g_hdr[80] = "";

int send_rec_cmd(const char* command, char* answer, int* status)
{
    if (!pLibkiv) return LIBKIV_NOT_INITIALIZED;
    return pLibkiv->spcmpObjectName(g_vrlType, command, answer, static_cast<int>(VAVIZ_ANSWER_SIZE), status);
}

int vaviz_tp_init(const _TAMB_TRANSPORT_INFO* session)
{
    pLibkiv = libkivGetInterface(LIBKIV_SIGNATURE);
    if (!pLibkiv) return LIBKIV_UNKNOWN_FAILURE;
    if (session && (session->transport == 3 || session->transport == 4)) {
        if (int rc = pLibkiv->tambSetTransportSessionInfo(session); rc != 0) return rc;
    }
    return pLibkiv->libkivInit();
}

int vaviz_tp_close()
{
    if (pLibkiv) pLibkiv->libkivUninit();
    return 0;
}

int vaviz_tp_err_msg(int code)
{
    char text[256] = {};
    if (pLibkiv && pLibkiv->tambGetErrorMessage(code, text, sizeof text) == 0 && text[0]) {
        std::string line = std::string(g_hdr) + " ERROR - " + text + "\n";
        if (line.size() > 75) line = std::string(g_hdr) + " ERROR \n" + text + "\n";
        vaviz_msg(VAVIZ_MSG_ERR, line.c_str());
        return code;
    }
    return vaviz_tp_err_dflt(code);
}

namespace {

// Longest formatted line (a log page through "%s" fits with room to spare).
constexpr size_t VAVIZ_MSG_LIMIT = 4u << 20;

// Screen and log file by level; the text is already fit for a terminal.
void WriteByLevel(uint32_t level, const char* text)
{
    if (level & g_verbo) OSStdWrite(STDOUT_FILENO, text);
    if ((level & g_log) && g_fp) {
        std::fputs(text, g_fp);
        std::fflush(g_fp);
    }
}

}  // namespace

// The whole text may be the Kiv's: it is shown through the Kiv-text filter.
int vaviz_msg(uint32_t level, const char* text)
{
    if (!text) return 0;
    WriteByLevel(level, StrShowControls(text).c_str());
    return 0;
}

// The format is ours and passes as it is; its arguments go through the filter.
int vaviz_msgf(uint32_t level, const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    std::string text;
    const bool ok = StrVFormatShown(text, VAVIZ_MSG_LIMIT, false, format, ap);
    va_end(ap);
    if (ok) WriteByLevel(level, text.c_str());
    return 0;
}

int vaviz_progress(uint32_t level, const char* format, ...)
{
    if (!(level & g_verbo) || !OSStdProgressShown()) return 0;
    va_list ap;
    va_start(ap, format);
    std::string text;
    const bool ok = StrVFormatShown(text, VAVIZ_MSG_LIMIT, false, format, ap);
    va_end(ap);
    if (ok) OSStdWriteProgress(text);
    return 0;
}

int vaviz_getfile(const char* localPath, const char* remoteName)
{
    if (!pLibkiv) return 255;
    int rc = pLibkiv->tambGetFile(g_vrlType, localPath, remoteName);
    return rc ? vaviz_tp_err_msg(rc) : 0;
}

int vaviz_putfile(const char* localPath, const char* remoteName)
{
    if (!pLibkiv) return 255;
    int rc = pLibkiv->tambPutFile(g_vrlType, localPath, remoteName);
    return rc ? vaviz_tp_err_msg(rc) : 0;
}

namespace {

void Banner(const char* what)
{
    time_t now = time(nullptr);
    char when[64] = "?\n";
    ctime_r(&now, when);
    std::fprintf(g_fp,
                 "%s*******************************************************\n* korvex log file %s at  "
                 "%s*******************************************************\n",
                 what[0] == 'o' ? "\n\n" : "\n", what, when);
    std::fflush(g_fp);
}

}  // namespace

// The log file is appended to and created 0600; a symlink is never followed.
int vaviz_start_log()
{
    if (g_log == 0) return 0;
    int fd = open(g_logfile, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    FILE* f = fd >= 0 ? fdopen(fd, "a") : nullptr;
    if (!f) {
        if (fd >= 0) close(fd);
        vaviz_msgf(VAVIZ_MSG_ERR, "vaviz: cannot open log file \"%s\"\n", g_logfile);
        return 255;
    }
    g_fp = f;
    Banner("opened");
    return 0;
}

int vaviz_stop_log()
{
    if (g_log == 0 || !g_fp) return 0;
    Banner("closed");
    std::fclose(g_fp);
    g_fp = nullptr;
    return 0;
}

int getPasswordFromUser(char* buffer, const char* prompt)
{
    if (!buffer) return -1;
    // Echo goes off before the prompt is shown, so that a password typed
    // ahead is not echoed. Ctrl-C, SIGTERM or the end of input ends the
    // prompt as a failure, with the terminal as it was.
    int rc = 0;
    {
        OSPromptInput in(OSPromptInput::Mode::HiddenLine);
        if (prompt) OSStdWrite(STDOUT_FILENO, prompt);
        if (!in.Terminal()) return -1;
        size_t n = 0;
        bool tooLong = false;
        int c;
        while ((c = in.Get()) >= 0 && c != '\n') {
            if (n < 255) buffer[n++] = static_cast<char>(c);
            else tooLong = true;
        }
        buffer[n] = '\0';
        OSStdWrite(STDOUT_FILENO, "\n");
        if (c < 0) rc = -1;
        else if (tooLong) rc = -2;
        if (rc != 0) explicit_bzero(buffer, 256);
    }
    // Input typed after the answer is not left for a later read.
    tcflush(STDIN_FILENO, TCIFLUSH);
    return rc;
}

int vaviz_checkprivileges() { return geteuid() == 0 ? 1 : 0; }

int vaviz_delay(int seconds)
{
    if (seconds < 0) return 16;
    timespec left{seconds, 0};
    // A signal cuts the sleep short: sleep the rest (bounded by the count asked).
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
    return 0;
}

FILE* vaviz_open(const char* path, const char* mode) { return path && mode ? std::fopen(path, mode) : nullptr; }

int vaviz_close(FILE* file)
{
    if (file) std::fclose(file);
    return 0;
}

unsigned vaviz_write(FILE* file, const void* buffer, unsigned count)
{
    if (!file || !buffer) return 0;
    return static_cast<unsigned>(std::fwrite(buffer, 1, count, file));
}

int file_to_vrelmbox() { return 13; }
int build_test_file() { return 0; }
