// sslcertupload and sslkeyupload through the middleware: the certificate
// (and its key) travel as middleware files first, then the command line
// names them by their fixed names.
#include <string>

#include "argtable_scope.h"
#include "kcspt.h"
#include "output.h"
#include "subcommands.h"
#include "tracelog.h"

using namespace kcspt;

namespace {

// Builds and runs the two upload subcommands, which share one option table and one parser. Parse
// fills an Upload, moves the PIN out of argv and makes sure that -f and -t are present, so both
// callers may read those values without a test. Each caller then checks its own ranges, builds the
// command, allocates the reply, sends the files and sends the command last.
struct KcsPtSslcertuploadTable {
    arg_str* file = arg_str0("f", nullptr, "<file>", "file to upload");
    arg_str* key = arg_str0("k", nullptr, "<privatekeyfile>", "private key file to upload");
    arg_int* type = arg_int0("t", nullptr, "<type>", "type of certificate");
    arg_int* encrypt = arg_int0("e", nullptr, "<encrypt>", "encryption of a PKCS#12 certificate");
    arg_str* pin = arg_str0("p", nullptr, "<pin>", "PIN of a PKCS#12 certificate");
    struct arg_end* end = arg_end(20);
};

// One command line of either subcommand: its options and the PIN.
struct Upload {
    // Must stay declared before table: members are initialised in declaration order, and the
    // table's initialiser reads the pointers in o.
    KcsPtSslcertuploadTable o;
    KorvexArgTable table{o.file, o.key, o.type, o.encrypt, o.pin, o.end};
    Secret pin;
};

// The table built and parsed, the PIN taken out of argv at once, -f and
// -t there. 0 to go on, else the exit code.
int Parse(int argc, char** argv, Upload& u, const char* missingType)
{
    KcsPtSslcertuploadTable& o = u.o;
    KorvexArgTable& table = u.table;
    std::string& pin = u.pin.text;
    // Tested first because both the parser and TakePin work on argv.
    if (argv == nullptr || argc < 1) {
        TRACE_ASSERT_FAILED();
        return Refuse(kSyntax);
    }
    if (!table.Built()) {
        return Refuse(kNoMemory, KORVEX_FAILURE);
    }
    // The error count is held back until TakePin has run. Returning on it at once would leave the
    // PIN in argv whenever another option was wrong. The parse still has to come first, since it
    // finds where the PIN is.
    const int errors = table.Parse(argc, argv);
    TakePin(argc, argv, o.pin->count > 0 ? o.pin->sval[0] : nullptr, pin);
    if (errors != 0) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Parsing Error\n", TRACE_FILE, __LINE__);
        return Refuse(kSyntax);
    }
    if (o.file->count == 0) {
        TRACE_ASSERT_FAILED();
        return Refuse(kSyntax);
    }
    if (o.type->count == 0) {
        return Refuse(missingType);
    }
    return KORVEX_SUCCESS;
}

// The Kiv resets to take a new web server certificate.
bool ResetsAfter(uint32_t kivType, int type)
{
    // On kivType 0 types 1, 3 and 4 reset the KIV, on others only type 1. Type 3 therefore gives
    // true for kivType 0 and false for kivType 1. The result only chooses the message text.
    return kivType == 0 ? (type == 1 || type == 3 || type == 4) : type == 1;
}

}  // namespace

int KcsPtSslcertupload(KorvexExecutionContext* /*context*/, int argc, char** argv)
{
    Upload u;
    if (int refused = Parse(argc, argv, u, "Invalid syntax. Certificate type (-t) must be specified.");
        refused != KORVEX_SUCCESS) {
        return refused;
    }
    const KcsPtSslcertuploadTable& o = u.o;
    const std::string& pin = u.pin.text;
    const int type = o.type->ival[0];
    if (type < 1 || type > 4) {
        return Refuse(kBadCertType);
    }
    // Without -e the value is 1, which needs no PIN; only 2 asks for one.
    const int encrypt = o.encrypt->count > 0 ? o.encrypt->ival[0] : 1;
    if (!FitsByte(encrypt)) {
        return Refuse(kSyntax);
    }

    // The whole command line is built and checked before any file goes.
    Command command;
    command.Word("sslcertupload -f sslcertfile");
    // Types 1 and 2 may name a separate key file, types 3 and 4 carry the encryption value
    // instead. Type 1 with -k gives "sslcertupload -f sslcertfile -k pvtkeyfile -t 1"; type 3 with
    // -e 2 ends in "-e 2 -t 3 -p" and the PIN.
    if (type <= 2) {
        if (o.key->count > 0) command.Word("-k pvtkeyfile");
        command.Word("-t").Number(type);
    } else {
        command.Word("-e").Number(encrypt).Word("-t").Number(type);
        if (encrypt == 2) {
            if (o.pin->count == 0) {
                return Refuse("Pin not specified for PKCS12 certificate");
            }
            // The PIN comes from the user, so it must pass as a single plain word before it joins
            // the command line.
            if (!PlainWord(pin)) {
                return Refuse(kSyntax);
            }
            if (command.Word("-p").Arg(pin).Refused()) {
                return Refuse(kSyntax);
            }
        }
    }
    if (!command.Fits()) {
        return TooLong();
    }
    Reply reply;
    if (!reply.Allocate()) {
        return Refuse(kNoMemory, KORVEX_FAILURE);
    }
    // Asked for before the command goes, because the KIV may already be resetting when the closing
    // message is chosen.
    const uint32_t kivType = korvexLocalBinding.getKivType();

    // Both files are read before either is sent: a key that cannot be read
    // sends nothing of the certificate.
    constexpr const char* kCertTooBig = "Certificate file is too big.";
    constexpr const char* kKeyTooBig = "Certificate key file is too big.";
    std::vector<uint8_t> certData, keyData;
    if (int read = ReadUploadFile(o.file->sval[0], kFileLimit, kCertTooBig, certData); read != KORVEX_SUCCESS) {
        return read;
    }
    if (o.key->count > 0) {
        if (int read = ReadUploadFile(o.key->sval[0], kFileLimit, kKeyTooBig, keyData); read != KORVEX_SUCCESS) {
            return read;
        }
    }
    // The certificate goes before the key, and the command only after both, so a failed transfer
    // leaves the command unsent.
    if (int sent = SendUploadFile(certData, kCertificateFile, kCertTooBig); sent != KORVEX_SUCCESS) {
        return sent;
    }
    if (o.key->count > 0) {
        if (int sent = SendUploadFile(keyData, kPrivateKeyFile, kKeyTooBig); sent != KORVEX_SUCCESS) {
            return sent;
        }
    }
    if (uint32_t status = Send(command, reply); status != 0) {
        return ReportStatus(status);
    }
    return FileReply(reply, ResetsAfter(kivType, type)
                                ? "Certificate successfully uploaded to the KIV. The KIV will now reset\nto enable "
                                  "the new certificate and may be offline temporarily."
                                : "Certificate successfully uploaded to the KIV.");
}

// Uploads only a key. It shares the parser with sslcertupload, so a PIN given here is taken out of
// argv as well, though the command does not use it. The type needs only to fit a byte, not the
// range 1 to 4.
int KcsPtSslkeyupload(KorvexExecutionContext* /*context*/, int argc, char** argv)
{
    Upload u;
    if (int refused = Parse(argc, argv, u, "Invalid syntax. SSL key type (-t) must be specified.");
        refused != KORVEX_SUCCESS) {
        return refused;
    }
    const KcsPtSslcertuploadTable& o = u.o;
    const int type = o.type->ival[0];
    if (!FitsByte(type)) {
        return Refuse(kSyntax);
    }
    Command command;
    command.Word("sslkeyupload -f sslcertfile -t").Number(type);
    Reply reply;
    if (!reply.Allocate()) {
        return Refuse(kNoMemory, KORVEX_FAILURE);
    }
    if (int sent = UploadFile(o.file->sval[0], kPrivateKeyFile, kFileLimit, "Certificate key file is too big.");
        sent != KORVEX_SUCCESS) {
        return sent;
    }
    if (uint32_t status = Send(command, reply); status != 0) {
        return ReportStatus(status);
    }
    // Only type 1 has a success text of its own; for other types FileReply gets none.
    return FileReply(reply, type == 1 ? "SSL key successfully uploaded to the KIV." : nullptr);
}
