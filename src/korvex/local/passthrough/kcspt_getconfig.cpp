// getconfig -f through the middleware: the firmware lists its groups, then
// hands over each group in the configuration file's form; the answers go
// into the file.
#include <cstring>
#include <string>
#include <vector>

#include "argtable_scope.h"
#include "config.h"
#include "kcspt.h"
#include "oslib.h"
#include "output.h"
#include "tracelog.h"

using namespace kcspt;

namespace {

// The group list of "getconfig -h" as the firmware answers it.
constexpr size_t kGroupListSize = 4096;
// Milliseconds to sleep after each group the firmware has answered, so a list of 12 groups takes
// at least 12 seconds.
constexpr uint32_t kGroupPauseMs = 1000;

}  // namespace

// Splits the answer at newlines and trims each line before it is visited. The visitor gets a view
// into the answer itself, so a caller that wants the name later must copy it. An empty answer
// visits nothing and still returns true.
bool KcsPtGroupList(std::string_view answer, void (*visit)(std::string_view name, void* data), void* data)
{
    // 4095 characters is the longest answer taken. This is tested before the first visit, so a
    // refused list hands over no names at all.
    if (answer.size() >= kGroupListSize) return false;
    for (size_t at = 0; at < answer.size();) {
        size_t end = answer.find('\n', at);
        std::string_view line = answer.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        // The last line may lack its newline; moving to the end of the answer then ends the loop.
        at = end == std::string_view::npos ? answer.size() : end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
        while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
        // The list's heading names no group.
        if (line.empty() || line.back() == ':') continue;
        visit(line, data);
    }
    return true;
}

int KcsPtGetconfig(KorvexExecutionContext* /*context*/, int argc, char** argv)
{
    arg_str* file = arg_str0("f", nullptr, "file", "save KIV configuration to file");
    struct arg_end* end = arg_end(20);
    KorvexArgTable table(file, end);
    if (int refused = Open(argc, argv, table); refused != KORVEX_SUCCESS) {
        return refused;
    }
    if (file->count == 0) {
        return Refuse(kSyntax);
    }
    Reply reply;
    if (!reply.Allocate()) {
        return Refuse(kNoMemory, KORVEX_FAILURE);
    }
    // Written beside the target (mode 0600) and put in place only at the end.
    KorvexFileSave save;
    // Opened before anything is sent, so a path that cannot be written ends the command without a
    // request to the firmware.
    if (!save.Open(file->sval[0])) {
        KorvexError("Unable to open file %s for writing\n", file->sval[0]);
        return KORVEX_FAILURE;
    }

    Command list;
    list.Word("getconfig -h");
    if (uint32_t status = Send(list, reply); status != 0) {
        return ReportStatus(status);
    }
    // The names are copied into strings because the views point into reply, which each later Send
    // uses again for its own answer.
    std::vector<std::string> groups;
    if (!KcsPtGroupList(
            reply.text(),
            [](std::string_view name, void* data) { static_cast<std::vector<std::string>*>(data)->emplace_back(name); },
            &groups)) {
        return TooLong();
    }

    // Remembers that a group was skipped. The loop goes on with the rest, but the exit code has to
    // tell that the file is not complete.
    bool leftOut = false;
    for (const std::string& group : groups) {
        if (!PlainName(group)) {
            KorvexError("The group name %s cannot be sent to the KIV; it is left out of the file.", group.c_str());
            leftOut = true;
            continue;
        }
        KorvexPrintProgress("[%s]", group.c_str());
        Command command;
        command.Word("getconfig -f config -g").Name(group);
        const uint32_t status = Send(command, reply);
        // A failed Send ends the whole command before Commit, unlike an answer with an error text,
        // which costs only its own group.
        if (status != 0) {
            KorvexClearProgressLine();
            return ReportStatus(status);
        }
        OSSleep(kGroupPauseMs);
        KorvexClearProgressLine();
        if (strstr(reply.text(), "ERROR:") != nullptr) {
            KorvexError("The configuration of group %s could not be read; it is left out of the file.",
                        group.c_str());
            leftOut = true;
            continue;
        }
        if (!save.Write(reply.text(), strlen(reply.text())) || !save.Write("\r\n\r\n", 4)) {
            KorvexError("Unable to open file %s for writing\n", file->sval[0]);
            return KORVEX_FAILURE;
        }
    }
    // Groups that were read are kept even when others were left out: the file is committed first,
    // and only then does leftOut turn the result into a failure.
    if (!save.Commit()) {
        KorvexError("Unable to open file %s for writing\n", file->sval[0]);
        return KORVEX_FAILURE;
    }
    if (leftOut) {
        return KORVEX_FAILURE;
    }
    KorvexPrint("KIV configuration saved to file successfully");
    return KORVEX_SUCCESS;
}
