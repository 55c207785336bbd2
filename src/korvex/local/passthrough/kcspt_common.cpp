// What the pass-through handlers share: buffers, status messages, the
// upload of a local file and the save of a downloaded one.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "filesave.h"
#include "kcspt.h"
#include "kivipmi.h"
#include "oslib.h"
#include "output.h"
#include "syscore.h"
#include "tracelog.h"

namespace kcspt {

// Prints the message and hands the code straight back, so a caller can report and leave in one
// return statement. The text goes through "%s", so a percent sign in it is not read as a format.
int Refuse(const char* message, int code)
{
    KorvexError("%s", message);
    return code;
}

// Common start of a handler: the arguments first, then the table, then the parse. Built() has to
// come before Parse(), since a table whose entries failed to allocate cannot be parsed into. Each
// failure has already printed its message when the code comes back.
int Open(int argc, char** argv, KorvexArgTable& table)
{
    if (argv == nullptr || argc < 1) {
        TRACE_ASSERT_FAILED();
        return Refuse(kSyntax);
    }
    if (!table.Built()) {
        return Refuse(kNoMemory, KORVEX_FAILURE);
    }
    if (table.Parse(argc, argv) != 0) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Parsing Error\n", TRACE_FILE, __LINE__);
        return Refuse(kSyntax);
    }
    return KORVEX_SUCCESS;
}

int TooLong()
{
    TRACE_ASSERT_FAILED();
    return Refuse(kTooLong, KORVEX_FAILURE);
}

// make_unique zeroes the buffer, so the reply is a valid empty string even when the middleware
// writes nothing. Send() relies on this when it takes the length.
bool Reply::Allocate()
{
    try {
        data_ = std::make_unique<char[]>(kReplySize);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool Reply::HasError() const { return data_ != nullptr && strstr(data_.get(), "ERROR: ") != nullptr; }

bool Reply::Empty() const
{
    // strspn gives the index of the first character that is not a blank or line end; if the
    // terminator sits there, nothing else was in the reply. For " \r\n" the index is 3 and
    // data_[3] is the terminator, so it counts as empty.
    return data_ == nullptr || data_[strspn(data_.get(), " \r\n")] == '\0';
}

// The text can carry passwords, such as the key values of a configuration section, so it is
// overwritten before its memory is released.
Command::~Command() { Wipe(text_); }

// The mark is never taken back here, so a chain of calls can run to its end and be checked once
// with Refused(). Send() turns away a refused command whatever was appended later.
Command& Command::Refuse()
{
    refused_ = true;
    return *this;
}

Command& Command::Word(Fixed text)
{
    text_ += ' ';
    text_ += text.text();
    return *this;
}

Command& Command::Arg(std::string_view word)
{
    text_ += ' ';
    return StrAppendWord(text_, word) ? *this : Refuse();
}

Command& Command::Number(long long value)
{
    text_ += ' ';
    text_ += std::to_string(value);
    return *this;
}

Command& Command::Name(std::string_view name)
{
    if (!PlainName(name)) return Refuse();
    text_ += ' ';
    text_ += name;
    return *this;
}

Command& Command::Value(std::string_view value)
{
    if (!PlainWord(value)) return Refuse();
    text_ += " \"";
    text_ += value;
    text_ += '"';
    return *this;
}

// Adds one line below the command line: "timeout" and "30" become a line end followed by
// timeout=30. A name cannot contain '=', so the first one on the line always ends the name. Both
// parts are checked before anything is appended.
Command& Command::Entry(std::string_view name, std::string_view value)
{
    if (!PlainName(name) || !PlainWord(value)) return Refuse();
    text_ += '\n';
    text_ += name;
    text_ += '=';
    text_ += value;
    return *this;
}

Command& Command::LineEnd()
{
    text_ += '\n';
    return *this;
}

int ReportStatus(uint32_t status)
{
    switch (status) {
    case 0:
        return KORVEX_SUCCESS;
    case 11:
    case 192:
        KorvexError("Unable to perform requested operation");
        break;
    case 193:
        KorvexError("The specified subcommand is not supported in the interface that is \ncurrently being used");
        break;
    case 255:
        KorvexError("Failed to perform the requested operation");
        break;
    default:
        KorvexError("Unknown error occurred");
        break;
    }
    // The middleware's status is no exit code of ours.
    return KorvexLayerStatusExit(status);
}

// The status is the middleware's own, or KIVIPMI_INVALID_PARAMETER when nothing was sent; callers
// turn it into an exit code with ReportStatus(). Status 0 only means the exchange worked: a
// refusal by the firmware is in the reply text, so HasError() must be checked too.
uint32_t Send(const Command& command, Reply& reply)
{
    if (command.Refused() || !command.Fits() || reply.data() == nullptr) {
        TRACE_ASSERT_FAILED();
        return KIVIPMI_INVALID_PARAMETER;
    }
    uint32_t status = KivMwProcessCmd(command.text().c_str(), reply.data(), kReplySize);
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: middleware status %u, reply length %zu\n", TRACE_FILE,
                    __LINE__, status, strlen(reply.text()));
    return status;
}

void Join(Command& command, int argc, char** argv)
{
    for (int i = 0; i < argc; ++i) {
        // A null argument becomes an empty word, so the words after it keep their position.
        command.Arg(argv[i] != nullptr ? argv[i] : "");
    }
}

namespace {

// Closes the descriptor on every return path. It must not be copied, or the same descriptor would
// be closed twice.
struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0) close(fd);
    }
};

}  // namespace

int ReadUploadFile(const char* path, uint32_t limit, const char* tooBig, std::vector<uint8_t>& data)
{
    // One open, judged on its descriptor: only a regular file is sent.
    OSOpenFailure why = OSOpenFailure::None;
    Fd in;
    in.fd = OSOpenUserFile(path, 0, &why);
    // A path that is not a regular file passes this test and gets the "Unable to open" message
    // below instead of "does not exist".
    if (in.fd < 0 && why != OSOpenFailure::NotRegular) {
        KorvexError("Specified file %s does not exist.", path != nullptr ? path : "");
        return KORVEX_FAILURE;
    }
    struct stat info {};
    if (in.fd < 0 || fstat(in.fd, &info) != 0) {
        return Refuse("Unable to open specified file for reading.", KORVEX_FAILURE);
    }
    // The sign is tested before the cast, which would turn a negative size into a huge one. An
    // oversized file is turned away here before any memory is taken for it.
    if (info.st_size < 0 || static_cast<uint64_t>(info.st_size) > limit) {
        return Refuse(tooBig, KORVEX_FAILURE);
    }
    try {
        // One byte more than allowed makes growth visible: with a limit of 100 the buffer holds
        // 101, and a length of 101 after the loop means the file is too long.
        data.resize(limit + 1);
    } catch (const std::bad_alloc&) {
        return Refuse(kNoMemory, KORVEX_FAILURE);
    }
    // Read to its end: a file that grew past the limit meanwhile is refused.
    size_t length = 0;
    while (length < data.size()) {
        ssize_t n = read(in.fd, data.data() + length, data.size() - length);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Refuse("Unable to open specified file for reading.", KORVEX_FAILURE);
        if (n == 0) break;
        length += static_cast<size_t>(n);
    }
    if (length > limit) {
        return Refuse(tooBig, KORVEX_FAILURE);
    }
    data.resize(length);
    return KORVEX_SUCCESS;
}

int SendUploadFile(const std::vector<uint8_t>& data, uint8_t type, const char* tooBig)
{
    const size_t length = data.size();
    uint32_t status = KcsPtSendFile(data.data(), type, static_cast<uint32_t>(length));
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: file type %u, length %zu, status %u\n", TRACE_FILE, __LINE__,
                    type, length, status);
    // The file channel counts in 16 bits: a file it cannot describe is
    // refused before anything of it goes.
    if (status == KIVIPMI_INVALID_LENGTH) {
        return Refuse(tooBig, KORVEX_FAILURE);
    }
    // A refused piece or end: the Kiv keeps its earlier file, and nothing
    // that would install this one is sent.
    return ReportStatus(status);
}

int UploadFile(const char* path, uint8_t type, uint32_t limit, const char* tooBig)
{
    std::vector<uint8_t> data;
    if (int read = ReadUploadFile(path, limit, tooBig, data); read != KORVEX_SUCCESS) {
        return read;
    }
    return SendUploadFile(data, type, tooBig);
}

int ReceiveFile(uint8_t type, std::unique_ptr<uint8_t[]>& data)
{
    try {
        data = std::make_unique<uint8_t[]>(kFileLimit);
    } catch (const std::bad_alloc&) {
        return Refuse(kNoMemory, KORVEX_FAILURE);
    }
    uint32_t status = KcsPtReceiveFile(data.get(), type, kFileLimit);
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: file type %u, status %u\n", TRACE_FILE, __LINE__, type,
                    status);
    if (status == KIVIPMI_BUFFER_TOO_SMALL) {
        return KORVEX_FAILURE;   // longer than the buffer: nothing of it is written
    }
    if (status != 0) {
        return ReportStatus(status);
    }
    // Nothing came (no such file on the Kiv): the local file stays as it was.
    if (data[0] == 0) {
        // Called for its message only; the result is KORVEX_FAILURE whatever it returns. The test
        // on the first byte works because the buffer starts zeroed, so an empty file looks the
        // same as a missing one.
        ReportStatus(KIVIPMI_COMMAND_FAILED);
        return KORVEX_FAILURE;
    }
    return KORVEX_SUCCESS;
}

int SaveDownload(const char* path, const uint8_t* data, size_t size, const char* openFailed, const char* writeFailed)
{
    // The download is taken as text that ends at its first zero byte, or at size if there is none.
    // With "abc" in a zeroed buffer, 3 bytes are saved.
    const size_t length = strnlen(reinterpret_cast<const char*>(data), size);
    switch (SyscoreSaveFile(path, data, length, 0666)) {
    case SYSCORE_FILE_SAVED:
        return KORVEX_SUCCESS;
    case SYSCORE_FILE_SAVE_OPEN:
        return Refuse(openFailed, KORVEX_FAILURE);
    default:
        return Refuse(writeFailed, KORVEX_FAILURE);
    }
}

int FileReply(const Reply& reply, const char* success)
{
    if (reply.HasError()) {
        KorvexPrint("%s", reply.text());
        return KORVEX_FAILURE;
    }
    if (success != nullptr) {
        KorvexPrint("%s", success);
    }
    return KORVEX_SUCCESS;
}

bool FitsByte(int value) { return value >= 0 && value <= 255; }

bool PlainWord(std::string_view word) { return SyscoreMwPlainArgument(word); }

bool PlainName(std::string_view word)
{
    return !word.empty() && word.find_first_of(" =") == std::string_view::npos && PlainWord(word);
}

void Wipe(std::string& text)
{
    // Writes through a volatile pointer are kept by the compiler, which could otherwise drop them
    // as the text is cleared right after.
    volatile char* p = text.data();
    for (size_t i = 0; i < text.size(); ++i) p[i] = '\0';
    text.clear();
}

// Overwrites in place up to the terminator and keeps the length, so the argument stays a valid
// string.
void Wipe(char* text)
{
    if (text == nullptr) return;
    volatile char* p = text;
    for (size_t i = 0; p[i] != '\0'; ++i) p[i] = '*';
}

void TakePin(int argc, char** argv, const char* parsed, std::string& pin)
{
    // The copy comes first because parsed may point into argv, which the loop overwrites.
    pin.assign(parsed != nullptr ? parsed : "");
    for (int i = 1; argv != nullptr && i < argc; ++i) {
        char* word = argv[i];
        if (word == nullptr || strncmp(word, "-p", 2) != 0) continue;
        // Both spellings are covered: "-p1234" becomes "-p****", and "-p" followed by "1234"
        // leaves "-p" and masks the next word. The ++i steps over that word, so a value starting
        // with "-p" is not taken for another option.
        if (word[2] != '\0') {
            Wipe(word + 2);
        } else if (i + 1 < argc) {
            Wipe(argv[++i]);
        }
    }
}

}  // namespace kcspt
