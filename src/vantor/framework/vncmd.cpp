// Command line of one Vantor command: command=NAME, its parameters and the
// options; dispatch through the tool's table; the error queue; validation.
#include <string.h>
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <span>

#include "vncmdfile.h"
#include "vncmdint.hpp"

namespace {

constexpr const char kCommandWord[] = "command";
constexpr size_t kCommandWordLen = sizeof kCommandWord - 1;
constexpr u32 kErrorStoreCapacity = 256;
constexpr size_t kMaxErrorFormat = 128;
constexpr size_t kErrorBufferSize = 256;

// The process's own stdout and stderr are borrowed, so they don't count as redirected and
// CloseStream leaves them open.
bool IsRedirected(FILE* f) { return f != nullptr && f != stdout && f != stderr; }

// Takes the pointer by reference and nulls it, so a second close of the same stream does nothing.
void CloseStream(FILE*& f) {
    if (IsRedirected(f)) std::fclose(f);
    f = nullptr;
}

// The four redirection options, matched on their first five characters.
struct Redirection {
    const char* option;
    bool toError;
    bool append;
};
constexpr Redirection kRedirections[] = {
    {"-outc", false, false},
    {"-outa", false, true},
    {"-errc", true, false},
    {"-erra", true, true},
};

// Points one of the two streams at a file. The new file is opened before the old stream is closed,
// so a refused name queues an error and leaves the former stream, path and flag as they were.
void OpenRedirection(VNCmdControl* pCtl, const Redirection& r, const char* file) {
    const size_t len = std::strlen(file);
    // The name is kept in a buffer of VNCMD_MAX_NAME_LEN bytes with its NUL, so 255 characters is
    // the longest accepted.
    if (len == 0 || len >= VNCMD_MAX_NAME_LEN) {
        VNCmdControlAddErrorMssgf(pCtl, "file name length out of range [1...%u]", VNCMD_MAX_NAME_LEN);
        return;
    }
    FILE* f = vncmdfile::OpenStream(file, r.append ? vncmdfile::Use::Append : vncmdfile::Use::Write);
    if (f == nullptr) {
        if (r.append) VNCmdControlAddErrorMssgf(pCtl, "unable to open file %s for appending", file);
        else VNCmdControlAddErrorMssgf(pCtl, "unable to open file %s for writing", file);
        return;
    }
    FILE*& stream = r.toError ? pCtl->pErrStream : pCtl->pOutStream;
    CloseStream(stream);
    stream = f;
    vncmd::CopyText(r.toError ? std::span<char>(pCtl->errPath) : std::span<char>(pCtl->outPath), file);
    // The append bit is set or cleared to match the latest redirection of that stream, so when an
    // option is repeated the last one that opens wins.
    const u32 flag = r.toError ? VNCMD_FLAG_ERR_APPEND : VNCMD_FLAG_OUT_APPEND;
    pCtl->flags = r.append ? (pCtl->flags | flag) : (pCtl->flags & ~flag);
}

// Reads options from the first word with a leading '-' up to the end. Parameters can't follow
// them: in "-ts 2 a=1" the 2 is taken as the level and a=1 is queued as an invalid option. Errors
// are only queued, so one pass reports several of them.
void ParseOptions(VNCmdControl* pCtl, s32 first, s32 argc, astring** argv) {
    for (s32 i = first; i < argc; ++i) {
        const char* word = argv[i];
        if (std::strcmp(word, "-?") == 0) {
            pCtl->flags |= VNCMD_FLAG_HELP;
            continue;
        }
        if (std::strcmp(word, "-ts") == 0) {
            if (i + 1 >= argc) return;
            const char* level = argv[++i];
            // Each level holds the bits of the lower ones and is OR-ed in, so the highest level
            // given stays: "-ts 3" then "-ts 1" leaves 0x70. The initial flags already hold level
            // 1.
            static constexpr u32 kLevels[] = {0x10, 0x30, 0x70, 0xF0};
            if (level[0] >= '1' && level[0] <= '4' && level[1] == '\0')
                pCtl->flags |= kLevels[level[0] - '1'];
            else
                VNCmdControlAddErrorMssgf(pCtl, "invalid timestamp level");
            continue;
        }
        const Redirection* r = nullptr;
        // The four options differ within their first five characters, so at most one matches.
        // "-outfile" matches none, as its fifth character is 'f'.
        for (const Redirection& cand : kRedirections)
            if (std::strncmp(word, cand.option, 5) == 0) r = &cand;
        if (r != nullptr) {
            if (i + 1 >= argc) return;
            OpenRedirection(pCtl, *r, argv[++i]);
            continue;
        }
        VNCmdControlAddErrorMssgf(pCtl, "invalid option %s", word);
    }
}

}  // namespace

// Fills the block from scratch and overwrites old streams without closing them, so a reused block
// must have gone through VNCmdControlDetach first. pProgramName is not touched.
s32 VNCmdControlAttach(VNCmdControl* pCtl, s32 argc, astring** argv) {
    if (pCtl == nullptr) return SM_STATUS_BAD_PARAMETER;
    pCtl->pOutStream = stdout;
    pCtl->pErrStream = stderr;
    pCtl->flags = VNCMD_FLAGS_INITIAL;
    pCtl->outPath[0] = pCtl->errPath[0] = pCtl->command[0] = '\0';
    pCtl->numParams = 0;
    pCtl->ppParams = nullptr;
    // Allocated before the arguments are checked, because option errors are queued in it. The
    // returns below, failures included, leave it allocated until VNCmdControlDetach.
    if (SMSSUTF8StrAlloc(&pCtl->errStore, kErrorStoreCapacity) != SM_STATUS_SUCCESS) return SM_STATUS_NO_MEMORY;
    if (argc <= 1 || argv == nullptr) return SM_STATUS_BAD_PARAMETER;

    // Index of the first word that starts with '-', or argc when there is none. It divides
    // parameters from options, so a parameter word can't start with '-'.
    s32 firstOption = 1;
    while (firstOption < argc && argv[firstOption][0] != '-') ++firstOption;

    if (std::strncmp(argv[1], kCommandWord, kCommandWordLen) == 0) {
        const astring* name = SMNVPGetUTF8ParamValueByUTF8Name(argc - 1, argv + 1, kCommandWord, TRUE);
        if (name == nullptr || std::strcmp(name, "?") == 0) {
            pCtl->flags |= VNCMD_FLAG_LIST_CMDS;
        } else if (!vncmd::CopyText(pCtl->command, name) || name[0] == '\0') {
            VNCmdControlAddErrorMssgf(pCtl, "command name length out of range [1...%u]", VNCMD_MAX_NAME_LEN);
        }
        // The program name and the command word are left out. For "tool command=hello a=1 b=2
        // -outc f" firstOption is 4, which gives two parameters starting at a=1. The count can't
        // be negative: argv[1] is no option here, so firstOption is at least 2.
        pCtl->numParams = firstOption - 2;
        pCtl->ppParams = argv + 2;
    } else if (firstOption == argc) {
        // Neither a command nor an option was given. A line with options alone, such as "tool -?",
        // goes on with an empty command.
        return SM_STATUS_BAD_PARAMETER;
    }
    ParseOptions(pCtl, firstOption, argc, argv);

    // Any queued message fails the whole line. The help flags are cleared because no banner was
    // printed, and VNCmdControlDetach would otherwise print a footer without one.
    if (pCtl->errStore.length != 0) {
        pCtl->flags &= ~(VNCMD_FLAG_LIST_CMDS | VNCMD_FLAG_HELP);
        return SM_STATUS_BAD_PARAMETER;
    }
    // These flags stay set, so the footer that closes this help text comes from
    // VNCmdControlDetach, after the command's own output.
    if (pCtl->flags & (VNCMD_FLAG_LIST_CMDS | VNCMD_FLAG_HELP)) {
        VNCmdPrintHelpHeader(pCtl);
        VNCmdPrintHelpUsage(pCtl);
    }
    return SM_STATUS_SUCCESS;
}

void VNCmdControlDetach(VNCmdControl* pCtl) {
    if (pCtl == nullptr) return;
    // The footer needs both the flags and the output stream, so it comes before either is reset.
    if (pCtl->flags & (VNCMD_FLAG_LIST_CMDS | VNCMD_FLAG_HELP)) VNCmdPrintHelpFooter(pCtl);
    // CloseStream doesn't flush the standard streams, as it doesn't close them; a redirected
    // stream is flushed by its fclose.
    std::fflush(stdout);
    std::fflush(stderr);
    CloseStream(pCtl->pOutStream);
    CloseStream(pCtl->pErrStream);
    pCtl->outPath[0] = pCtl->errPath[0] = pCtl->command[0] = '\0';
    pCtl->flags = 0;
    pCtl->numParams = 0;
    pCtl->ppParams = nullptr;
    SMSSUTF8StrFree(&pCtl->errStore);
}

// Queues one formatted message for VNCmdPrintParamErrMssg. A format of 128 characters or more is
// dropped, and the bounded scan never reads further than that to find out.
void VNCmdControlAddErrorMssgf(VNCmdControl* pCtl, const astring* pFormat, ...) {
    if (pCtl == nullptr || pFormat == nullptr || strnlen(pFormat, kMaxErrorFormat) >= kMaxErrorFormat) return;
    char buf[kErrorBufferSize];
    va_list args;
    va_start(args, pFormat);
    const int n = std::vsnprintf(buf, sizeof buf, pFormat, args);
    va_end(args);
    if (n <= 0) return;
    // vsnprintf returns the length the full text needs, so 256 or more means it was cut. The
    // longest message queued has 255 characters; for a longer one the format goes to the error
    // stream instead.
    if (static_cast<size_t>(n) >= kErrorBufferSize) {
        VNCmdErrf(pCtl, "VNCmdControlAddErrorMssgf: ERROR: buffer overflow with size (%d)\nMessage format is (%s)\n",
                  n, pFormat);
        return;
    }
    // The length takes in the NUL, which is what divides one message from the next when the queue
    // is printed.
    SMSSUTF8StrNCatUTF8Str(&pCtl->errStore, buf, static_cast<u32>(n) + 1);
}

void VNCmdPrintParamErrMssg(VNCmdControl* pCtl) {
    if (pCtl == nullptr || pCtl->errStore.pStr == nullptr) return;
    const char* p = pCtl->errStore.pStr;
    const char* end = p + pCtl->errStore.length;
    // Steps from NUL to NUL. A store of "ab", NUL, "cde", NUL has length 7: p goes from 0 to 3 to
    // 7 and stops. The scan is bounded by end, so a last message without its NUL is still printed
    // whole. The queue is not emptied.
    while (p < end) {
        const size_t len = strnlen(p, static_cast<size_t>(end - p));
        VNCmdOutf(pCtl, "Error! %.*s\n", static_cast<int>(len), p);
        p += len + 1;
    }
}

// Runs the command named in the block, or lists the table when the list flag is set. The help flag
// is not looked at here, so the handler runs with it set and must test it itself.
s32 VNCmdSendCmd(VNCmdControl* pCtl, s32 numNVPair, astring** ppNVPair) {
    if (pCtl == nullptr) return VNCMD_STATUS_FAILURE;
    s32 count = 0;
    CDTEntry* table = NVPCmdGetCDT(&count);
    if (table == nullptr || count < 0) {
        VNCmdControlAddErrorMssgf(pCtl, "cannot get dispatch table");
        return VNCMD_STATUS_FAILURE;
    }
    if (pCtl->flags & VNCMD_FLAG_LIST_CMDS) {
        VNCmdOutf(pCtl, "\nCOMMANDS:\n");
        for (const CDTEntry& row : std::span<CDTEntry>(table, static_cast<size_t>(count)))
            VNCmdOutf(pCtl, "  command=%s\n", row.pCmdName);
        return SM_STATUS_SUCCESS;
    }
    // A row without a handler is reported as not found too, so the call below never goes through a
    // null pointer.
    const CDTEntry* row = vncmd::FindCommand(pCtl->command);
    if (row == nullptr) {
        VNCmdControlAddErrorMssgf(pCtl, "command %s not found\n", pCtl->command);
        return SM_STATUS_BAD_PARAMETER;
    }
    return row->pfnCmdHandler(pCtl, numNVPair, ppNVPair);
}

namespace vncmd {

// Binary search by strcmp order, so the table must be sorted that way first, as SortDispatchTable
// does. The result points into the tool's own table.
const CDTEntry* FindCommand(const char* name) {
    s32 count = 0;
    CDTEntry* table = NVPCmdGetCDT(&count);
    if (table == nullptr || count < 0) return nullptr;
    const std::span<CDTEntry> rows(table, static_cast<size_t>(count));
    const auto it = std::lower_bound(rows.begin(), rows.end(), name, [](const CDTEntry& row, const char* key) {
        return std::strcmp(row.pCmdName, key) < 0;
    });
    // lower_bound gives the first row not below the name, which need not be equal: with rows "get"
    // and "set", "help" lands on "set" and is rejected here.
    if (it == rows.end() || std::strcmp(it->pCmdName, name) != 0 || it->pfnCmdHandler == nullptr) return nullptr;
    return &*it;
}

// Sorts the tool's table in place, once per process. Row pointers taken before the sort may name
// another command afterwards. When the table can't be had, the flag stays unset and a later call
// tries again.
bool SortDispatchTable() {
    static bool sorted = false;
    s32 count = 0;
    CDTEntry* table = NVPCmdGetCDT(&count);
    if (table == nullptr || count < 0) return false;
    if (!sorted) {
        std::sort(table, table + count, [](const CDTEntry& a, const CDTEntry& b) {
            return std::strcmp(a.pCmdName, b.pCmdName) < 0;
        });
        sorted = true;
    }
    return true;
}

}  // namespace vncmd

namespace {

// A prefix test, not a match of the whole word. An empty name matches every word, so callers with
// a name from outside rule that out first.
bool BeginsNoCase(const char* word, const char* name) { return strncasecmp(word, name, std::strlen(name)) == 0; }

// The secret name an invalid word begins with, if any.
const char* SecretNameOf(const char* word, std::span<const astring* const> secrets) {
    for (const astring* name : secrets)
        if (name != nullptr && *name != '\0' && BeginsNoCase(word, name)) return name;
    return nullptr;
}

// Checks every word against the command's parameter rows and queues an error for each bad one. The
// walk runs from the last word to the first, so the messages come out in reverse order.
booln ValidateWords(VNCmdControl* pCtl, s32 numNVPair, astring** ppNVPair, const VNCmdHelpRecord* pHelp,
                    std::span<const astring* const> secrets) {
    booln allValid = TRUE;
    for (s32 i = numNVPair - 1; i >= 0; --i) {
        const char* word = ppNVPair[i];
        // The command word is looked up without case, so it is skipped so too.
        if (word == nullptr || BeginsNoCase(word, kCommandWord)) continue;
        bool valid = false;
        // Without help rows no parameter is known, so every word but the command word is invalid.
        const u32 rows = (pHelp != nullptr && pHelp->pRows != nullptr) ? pHelp->numRows : 0;
        for (u32 r = 0; r < rows && !valid; ++r) {
            const char* name = pHelp->pRows[r].pName;
            // For a row named "size", "size=4" and "size=" pass, while "sizes=4" and "size==4"
            // fail. The tests run left to right, so word[len] is read only after the name matched
            // and word[len + 1] only after a '='.
            const size_t len = std::strlen(name);
            // Names match without case here as in the lookup of their values.
            valid = len > 0 && strncasecmp(word, name, len) == 0 && word[len] == '=' && word[len + 1] != '=';
            // A boolean is one of the true or false words, never read as
            // false because it is something else.
            if (valid && pHelp->pRows[r].type == SM_VT_BOOLN) {
                // Only booleans have their value converted here; values of other types are left to
                // the handler.
                booln b = FALSE;
                u32 size = sizeof b;
                valid = SMXLTUTF8ToTypeValue(word + len + 1, &b, &size, SM_VT_BOOLN) == SM_STATUS_SUCCESS;
            }
        }
        if (!valid) {
            // With "password" as a secret, "passwordx=abc" is reported as "password", so its value
            // never enters the queue.
            const char* secret = SecretNameOf(word, secrets);
            VNCmdControlAddErrorMssgf(pCtl, "invalid parameter: %s", secret != nullptr ? secret : word);
            allValid = FALSE;
        }
    }
    return allValid;
}

}  // namespace

booln VNCmdValidateInputParameter(VNCmdControl* pCtl, s32 numNVPair, astring** ppNVPair,
                                  const VNCmdHelpRecord* pHelp) {
    // With no secrets, an invalid word is echoed whole, value included, so a command that takes a
    // password needs one of the two variants below.
    return ValidateWords(pCtl, numNVPair, ppNVPair, pHelp, {});
}

booln VNCmdValidateSecretInputParameter(VNCmdControl* pCtl, s32 numNVPair, astring** ppNVPair,
                                        const VNCmdHelpRecord* pHelp, const astring* pSecretName) {
    return ValidateWords(pCtl, numNVPair, ppNVPair, pHelp, std::span<const astring* const>(&pSecretName, 1));
}

booln VNCmdValidateSecretsInputParameter(VNCmdControl* pCtl, s32 numNVPair, astring** ppNVPair,
                                         const VNCmdHelpRecord* pHelp, const astring* const* ppSecretNames,
                                         u32 numSecretNames) {
    // A null list is treated as empty, whatever count came with it.
    if (ppSecretNames == nullptr) numSecretNames = 0;
    return ValidateWords(pCtl, numNVPair, ppNVPair, pHelp,
                         std::span<const astring* const>(ppSecretNames, numSecretNames));
}

// Call this after the value has been copied out, since pointers into the word see an empty string
// afterwards. The match is by prefix: "pass" also wipes "passphrase=abc".
void VNCmdWipeParamValues(s32 numNVPair, astring** ppNVPair, const astring* pName) {
    if (ppNVPair == nullptr || pName == nullptr || *pName == '\0') return;
    for (s32 i = 0; i < numNVPair; ++i) {
        char* word = ppNVPair[i];
        if (word == nullptr || !BeginsNoCase(word, pName)) continue;
        char* eq = std::strchr(word, '=');
        // The name and '=' stay, so the word still parses. explicit_bzero is used because the
        // compiler may not drop it as a dead store.
        if (eq != nullptr) explicit_bzero(eq + 1, std::strlen(eq + 1));
    }
}

// The list is a run of NUL-ended strings closed by an empty one, and without that last one the
// loop would read past the end. An empty pText is never found. Case is ignored only when
// ignoreCase is exactly 1.
booln NNSVContainsString(const astring* pList, const astring* pText, booln ignoreCase) {
    if (pList == nullptr || pText == nullptr) return FALSE;
    for (const char* p = pList; *p != '\0'; p += std::strlen(p) + 1) {
        if (ignoreCase == 1 ? strcasecmp(p, pText) == 0 : std::strcmp(p, pText) == 0) return TRUE;
    }
    return FALSE;
}
