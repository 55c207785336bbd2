// The Vantor framework's command-line and script parsers take any text.
// The input is a script: each line is split as the framework splits script
// lines, and run as a command line (name=value parameters, the options, the
// "?" help forms) of a small tool whose commands look their parameters up
// by name; then the whole input runs as a script file through ModuleMain.
// A split line holds its words with their NULs inside one block, its
// vector ends in a null pointer, and no word is longer than the line.
// Output is dropped; the run stays in a private directory so that
// the redirection options write only there, and inputs naming a path
// outside it are not run.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vncmd.h"
#include "fuzz_support.h"

namespace {

const VNCmdParamRow kRows[] = {
    {"name", 1, "a name"},
    {"count", 2, "a number"},
    {"level", 2, "a level"},
};
const VNCmdHelpRecord kLookupHelp = {"looks its parameters up", "comments", kRows, 3};

s32 CmdLookup(VNCmdControl* pCtl, s32 numNVPair, astring** ppNVPair)
{
    if (VNCmdPrintHelpCmdParamList(pCtl, &kLookupHelp)) {
        return SM_STATUS_SUCCESS;
    }
    if (!VNCmdValidateInputParameter(pCtl, numNVPair, ppNVPair, &kLookupHelp)) {
        return SM_STATUS_BAD_PARAMETER;
    }
    for (const auto& row : kRows) {
        const astring* value = SMNVPGetUTF8ParamValueByUTF8Name(numNVPair, ppNVPair, row.pName, TRUE);
        if (value != nullptr) {
            VNCmdOutf(pCtl, "%s=%s\n", row.pName, value);
        }
    }
    return SM_STATUS_SUCCESS;
}

CDTEntry cdt[] = {
    {"lookup", CmdLookup},
    {"hello", CMDHello},
};

const VNCmdModuleInfo kInfo = {"vanfuzz", "fuzzing module", "1.0"};

std::string g_script;
std::string g_dir;

// The runs' working directory, entered for each run and left after it
// (the fuzzer's own files stay where it was started).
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
    int back;
};

void Setup()
{
    char dir[] = "/tmp/fuzz_vantor.XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        std::abort();
    }
    g_dir = dir;
    g_script = g_dir + "/script";
    // The directory and what the redirections wrote into it go at exit.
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
    if (std::freopen("/dev/null", "w", stdout) == nullptr) {
        std::abort();
    }
    // The descriptor stays on /dev/null for anything written to it directly.
    stdout = DiscardStream();
}

}  // namespace

CDTEntry* NVPCmdGetCDT(s32* pCount) { return VNCmdTableOf(cdt, pCount); }

const VNCmdModuleInfo* NVPCmdGetModuleInfo(void) { return &kInfo; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (Setup(), true);
    (void)ready;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (text.find('/') != std::string::npos || text.find('\0') != std::string::npos) {
        return -1;   // a path: the redirection options would write outside the directory
    }
    InPrivateDirectory here;

    size_t start = 0;
    for (int lines = 0; start <= text.size() && lines < 16; ++lines) {
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        s32 argc = 0;
        astring** argv = nullptr;
        Require(CmdScriptParseLine("vanfuzz", line.c_str(), &argc, &argv) == SM_STATUS_SUCCESS);
        Require(argc >= 1 && argv[argc] == nullptr);
        for (s32 i = 1; i < argc; ++i) {
            Require(std::strlen(argv[i]) <= line.size());
        }
        VNCmdControl control{};
        control.pProgramName = "vanfuzz";
        if (VNCmdModuleAttach()) {
            ModuleRunCmdLine(&control, argc, argv);
            VNCmdModuleDetach();
        }
        SMFreeMem(argv);
    }

    if (!WriteInPlace(g_script.c_str(), text)) {
        return 0;
    }
    char program[] = "vanfuzz";
    char option[] = "-script";
    std::vector<char> path(g_script.begin(), g_script.end());
    path.push_back('\0');
    char maxErrors[] = "-maxerrors";
    char zero[] = "0";
    astring* argv[] = {program, option, path.data(), maxErrors, zero, nullptr};
    ModuleMain(5, argv);
    return 0;
}
