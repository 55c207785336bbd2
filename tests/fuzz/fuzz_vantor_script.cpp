// The Vantor framework's -script reader takes any file an administrator
// names. Input layout: one mode byte, then the script text. Mode bit 0
// names a FIFO (nobody writes it) in place of the file, bit 1 pads the
// text in front to more than 1 MiB of comment lines; otherwise the text is
// the file. The script runs through ModuleMain in a small tool whose one
// command records the words it is handed. The runs stay in a private
// directory under /tmp; inputs naming a path are not run.
// Oracle: a FIFO or a file over 1 MiB is refused at once with -1 and no
// line runs; otherwise no more lines run than the text has lines that are
// no comment and fit the line limit, every word handed over fits its line
// and holds no line break, and a script of nothing but short comments and
// empty lines gives -1.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vncmd.h"
#include "fuzz_support.h"

namespace {

constexpr size_t kMaxLine = 255;

std::vector<std::vector<std::string>> g_runs;

s32 CmdRecord(VNCmdControl*, s32 numNVPair, astring** ppNVPair)
{
    std::vector<std::string> words;
    for (s32 i = 0; i < numNVPair; ++i) {
        words.emplace_back(ppNVPair[i]);
    }
    g_runs.push_back(std::move(words));
    return SM_STATUS_SUCCESS;
}

CDTEntry cdt[] = {
    {"record", CmdRecord},
};

const VNCmdModuleInfo kInfo = {"vanfuzz", "fuzzing module", "1.0"};

std::string g_dir;

void Setup()
{
    char dir[] = "/tmp/fuzz_vantor_script.XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        std::abort();
    }
    g_dir = dir;
    std::atexit([] {
        if (DIR* d = opendir(g_dir.c_str())) {
            while (const dirent* e = readdir(d)) {
                if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
                    unlinkat(dirfd(d), e->d_name, 0);
                }
            }
            closedir(d);
        }
        rmdir(g_dir.c_str());
    });
    // The framework prints its help on some lines: out of the way.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) {
        std::abort();
    }
}

// The runs' working directory, entered for each run and left after it:
// the redirection options of a line write only there.
struct InPrivateDirectory {
    InPrivateDirectory() : back(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (back < 0 || chdir(g_dir.c_str()) != 0) {
            std::abort();
        }
    }
    ~InPrivateDirectory()
    {
        if (fchdir(back) != 0) {
            std::abort();
        }
        close(back);
    }
    InPrivateDirectory(const InPrivateDirectory&) = delete;
    InPrivateDirectory& operator=(const InPrivateDirectory&) = delete;
    int back;
};

// Lines that may run: not empty, no comment, within the line limit; or
// (countTooLong) the lines the script counts as run: those and every line
// over the limit, a failed line whatever it holds.
size_t RunnableLines(const std::string& text, bool countTooLong = false)
{
    size_t count = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.size() > kMaxLine) {
            count += countTooLong ? 1 : 0;
            continue;
        }
        // The framework sees a line up to its first NUL.
        line.resize(std::strlen(line.c_str()));
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == ';' || line[first] == '#') {
            continue;
        }
        ++count;
    }
    return count;
}

bool WriteFile(const std::string& path, const std::string& head, const std::string& text)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    bool ok = true;
    for (const std::string* part : {&head, &text}) {
        size_t done = 0;
        while (ok && done < part->size()) {
            const ssize_t w = write(fd, part->data() + done, part->size() - done);
            ok = w > 0;
            done += ok ? static_cast<size_t>(w) : 0;
        }
    }
    return close(fd) == 0 && ok;
}

}  // namespace

CDTEntry* NVPCmdGetCDT(s32* pCount) { return VNCmdTableOf(cdt, pCount); }

const VNCmdModuleInfo* NVPCmdGetModuleInfo(void) { return &kInfo; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (Setup(), true);
    (void)ready;
    if (size == 0) {
        return -1;
    }
    const uint8_t mode = data[0];
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (text.find('/') != std::string::npos) {
        return -1;  // a path: a redirection option would write outside the directory
    }
    InPrivateDirectory here;
    const bool fifo = (mode & 1) != 0;
    const bool oversized = (mode & 2) != 0;
    const std::string path = g_dir + "/script";
    unlink(path.c_str());
    if (fifo) {
        Require(mkfifo(path.c_str(), 0600) == 0);
    } else {
        // Comment lines in front: more than 1 MiB in all.
        std::string head;
        if (oversized) {
            const std::string comment = std::string(63, ';') + "\n";
            while (head.size() <= VNCMD_MAX_SCRIPT_SIZE) {
                head += comment;
            }
        }
        Require(WriteFile(path, head, text));
    }

    g_runs.clear();
    char program[] = "vanfuzz";
    char option[] = "-script";
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    astring* argv[] = {program, option, name.data(), nullptr};
    const s32 status = ModuleMain(3, argv);

    if (fifo || oversized) {
        Require(status == VNCMD_STATUS_FAILURE);
        Require(g_runs.empty());
        return 0;
    }
    Require(g_runs.size() <= RunnableLines(text));
    for (const auto& words : g_runs) {
        for (const std::string& w : words) {
            Require(w.size() <= kMaxLine && w.find('\n') == std::string::npos);
        }
    }
    if (RunnableLines(text, true) == 0) {
        Require(status == VNCMD_STATUS_FAILURE);
    }
    return 0;
}
