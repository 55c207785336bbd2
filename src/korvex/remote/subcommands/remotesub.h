// The client-side subcommands of remote korvex: the handlers of
// remoteKorvexCommandTable and the services they share (file sizes, the
// upload-then-install course, the firmware's answers, the readers of what
// the Kiv sends back).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "remote.h"

struct IniFile;

// Handlers (contract of the remote front end: 19 when not theirs).
int RemoteKorvexGetconfig(XMLHTTP_CONTEXT** context, int argc, char** argv);
int RemoteKorvexConfig(XMLHTTP_CONTEXT** context, int argc, char** argv);
int RemoteKorvexGetsel(XMLHTTP_CONTEXT** context, int argc, char** argv);
int RemoteKorvexGetkivlog(XMLHTTP_CONTEXT** context, int argc, char** argv);
int RemoteKorvexGettracelog(XMLHTTP_CONTEXT** context, int argc, char** argv);
int RemoteKorvexSslcertupload(XMLHTTP_CONTEXT** context, int argc, char** argv);
int RemoteKorvexSslcertdownload(XMLHTTP_CONTEXT** context, int argc, char** argv);
int RemoteKorvexSslkeyupload(XMLHTTP_CONTEXT** context, int argc, char** argv);
int RemoteKorvexSslcsrgen(XMLHTTP_CONTEXT** context, int argc, char** argv);
int RemoteKorvexEdid(XMLHTTP_CONTEXT** context, int argc, char** argv);
int RemoteKorvexFwupdate(XMLHTTP_CONTEXT** context, int argc, char** argv);
int RemoteKorvexBootblock(XMLHTTP_CONTEXT** context, int argc, char** argv);
int RemoteKorvexUsercertupload(XMLHTTP_CONTEXT** context, int argc, char** argv);
int RemoteKorvexKrbkeytabupload(XMLHTTP_CONTEXT** context, int argc, char** argv);
int RemoteKorvexSshpkauth(XMLHTTP_CONTEXT** context, int argc, char** argv);
int RemoteKorvexTestKmsConnectivity(XMLHTTP_CONTEXT** context, int argc, char** argv);
int RemoteKorvexSslCertReset(XMLHTTP_CONTEXT** context, int argc, char** argv);

// The paged log reader behind getsel, getkivlog and gettracelog.
int RemoteKorvexGetlog(XMLHTTP_CONTEXT** context, int argc, char** argv);
// The controller type of the Kiv (its peltaInfo group): the command code
// (0 when read), 1 when the call failed, 2 without memory. *type is
// written only when found.
uint32_t RemoteKorvexDiscoverEp(XMLHTTP_CONTEXT* context, uint32_t* type);
// The variant reader of configuration files: 0 with a tree; 1 for a null
// argument, a path over 256 characters or a file that cannot be read; 3
// without memory, and the shared reader's refusals (12, 14, 15, their line
// in *failedLine), all without a tree.
uint32_t RemoteKorvexIniFileOpen(const char* path, IniFile** out, uint32_t* failedLine = nullptr);
// The lines of group's "getconfig -f" answer that load back unchanged, as
// the Kiv ended them, in *kept; every other line is named on stderr and counted
// in *leftOut. False (nothing kept) when lines lie outside the group's own
// sections: before its first one, or in a section of another name.
bool RemoteKorvexSaveableLines(const std::string& group, std::string_view answer, std::string* kept,
                               uint32_t* leftOut);

// ---- readers of the Kiv's answers ---------------------------------------------
// The number of records of a count reply: the unsigned decimal after its
// first ':' (or at its start without one), blanks before it skipped; false
// when there is none or it does not fit 32 bits.
bool RemoteKorvexParseRecordCount(const char* reply, uint32_t* count);
// Lines of a page: each ends at a line feed (not kept); text after the
// last line feed is a last line of its own.
std::vector<std::string_view> RemoteKorvexPageLines(std::string_view text);
// Screen lines a page line takes in the --more pager (1, or 2 from 80
// characters on; a carriage return at its end is not counted).
uint32_t RemoteKorvexPageLineWeight(std::string_view line);
// The group names of a "getconfig -h" answer: lines ending at CR LF or LF,
// each cut at 254 characters, without its heading and empty lines.
std::vector<std::string> RemoteKorvexGroupNames(std::string_view reply);
// The controller type of a peltaInfo answer (the decimal after the first
// '=' behind "Type", at most 4 characters); false when there is none.
bool RemoteKorvexParseControllerType(const char* output, uint32_t* type);
// The firmware version of a peltaInfo answer ("peltaVersionInfo=" up to the
// next CR, at most 31 characters); 0 when absent or not a number.
double RemoteKorvexParseVersion(const char* output);

// ---- shared services ------------------------------------------------------------
// The 79-character line that clears a progress text (on a terminal only).
void RemoteKorvexClearLine();
// Opens a file to upload, once, and counts its size in 512-byte blocks,
// never past limit plus one block (limit 0: no count). Ok with the
// descriptor, at its start, in *fd (the caller closes it); Unreadable for
// anything but a regular file.
enum class RemoteFileCheck { Ok, Missing, Unreadable, TooBig };
RemoteFileCheck RemoteKorvexOpenFile(const char* path, uint64_t limit, int* fd);

// One upload: the file, its size limit and the texts of its failures.
struct RemoteUpload {
    const char* path;
    uint64_t limit;          // 0: no limit of its own
    const char* tooBig;
    const char* tag;
    const char* transferFailed;
    const char* noPrivilege; // null: transferFailed also for status 9
    int missingStatus;       // 21, or 2 for edid and bootblock
    int transferStatus;      // 1, or 2 for edid and bootblock
};
// Checks and uploads the file, printing the failure; 0 when uploaded.
int RemoteKorvexUpload(XMLHTTP_CONTEXT* context, const RemoteUpload& upload);
// The same in two steps, for a command that opens all its files before it
// sends any: the open (0 with the descriptor in *fd, else the refusal
// printed and its status), then the upload of that descriptor, which stays
// the caller's.
int RemoteKorvexOpenUpload(const RemoteUpload& upload, int* fd);
int RemoteKorvexSendUpload(XMLHTTP_CONTEXT* context, const RemoteUpload& upload, int fd);
// Sends a command whose failure is reported as the install commands do:
// 1 for a failed call (no message), 1 with the output or "Firmware failed
// request rc = %08x" for a non-zero code; 0 with success printed (when not
// null) for a zero code.
int RemoteKorvexInstall(XMLHTTP_CONTEXT* context, const char* command, const char* success);
// Prints the output when not empty, else "Firmware failed request rc = %08x".
void RemoteKorvexReportCode(const char* output, uint32_t code);
// Prints why a command exchange failed (`rc` its status), as the front end
// does for a forwarded command.
void RemoteKorvexReportExchange(const XMLHTTP_CONTEXT& context, int rc);
// Sends one command; false for a failed call. Refuses, with "Command line
// too long", a command that does not fit the exec document.
bool RemoteKorvexSend(XMLHTTP_CONTEXT* context, const char* command, char* out, uint32_t size, uint32_t* code);
