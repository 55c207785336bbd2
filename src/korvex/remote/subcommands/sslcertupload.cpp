// sslcertupload and sslkeyupload: upload the web server's certificate (with
// its private key, or as PKCS#12 with an optional PIN) or an SSL key, then
// have the Kiv install it.
#include <unistd.h>

#include <cstring>
#include <string>

#include "argtable_scope.h"
#include "output.h"
#include "remote.h"
#include "remotesub.h"
#include "strlib.h"
#include "tracelog.h"

namespace {

constexpr uint64_t kCertLimit = 65536;
constexpr uint32_t kControllerTypeResets = 10;

struct CertOptions {
    arg_str* file = arg_str0("f", nullptr, "file", nullptr);
    arg_str* key = arg_str0("k", nullptr, "privatekeyfile", nullptr);
    arg_int* type = arg_int0("t", nullptr, "type", nullptr);
    arg_int* encrypt = arg_int0("e", nullptr, "encrypt", nullptr);
    arg_str* pin = arg_str0("p", nullptr, "PkcsPin", nullptr);
    struct arg_end* end = arg_end(20);
};

// A descriptor of an upload's file, closed when it goes.
struct OpenedFile {
    int fd = -1;
    ~OpenedFile()
    {
        if (fd >= 0) close(fd);
    }
};

// Steps every form shares: the name, the words, the file and the type.
// -1 when the handler goes on.
int Prepare(XMLHTTP_CONTEXT** context, int argc, char** argv, const char* name, KorvexArgTable& table,
            CertOptions& o, const char* typeMissing)
{
    if (argc < 1 || !argv || !StrEqual(argv[0], name)) return REMOTE_KORVEX_NOT_MINE;
    if (!context || argc < 2) {
        TRACE_ASSERT_FAILED();
        KorvexError("The syntax of the command specified is not correct.");
        return 2;
    }
    if (!table.Built() || table.Parse(argc, argv) != 0 || o.file->count == 0) return REMOTE_KORVEX_NOT_MINE;
    if (o.type->count == 0) {
        KorvexError("%s", typeMissing);
        return 2;
    }
    return -1;
}

}  // namespace

int RemoteKorvexSslkeyupload(XMLHTTP_CONTEXT** context, int argc, char** argv)
{
    CertOptions o;
    KorvexArgTable table(o.file, o.key, o.type, o.encrypt, o.pin, o.end);
    if (int rc = Prepare(context, argc, argv, "sslkeyupload", table, o,
                         "Invalid syntax. SSL key type (-t) must be specified.");
        rc >= 0) {
        return rc;
    }
    const RemoteUpload upload{o.file->sval[0], kCertLimit, "Key file is too big.", "KIVSSLCERT1",
                              "Unable to transfer key to the KIV.", nullptr, 21, 1};
    if (int rc = RemoteKorvexUpload(*context, upload); rc != 0) return rc;
    char command[64];
    StrFormatBounded(command, sizeof command, "korvex sslkeyupload -f sslcertfile -t %d", o.type->ival[0]);
    return RemoteKorvexInstall(*context, command,
                               o.type->ival[0] == 1 ? "SSL key successfully uploaded to the KIV." : nullptr);
}

int RemoteKorvexSslcertupload(XMLHTTP_CONTEXT** context, int argc, char** argv)
{
    CertOptions o;
    KorvexArgTable table(o.file, o.key, o.type, o.encrypt, o.pin, o.end);
    if (int rc = Prepare(context, argc, argv, "sslcertupload", table, o,
                         "Invalid syntax. Certificate type (-t) must be specified.");
        rc >= 0) {
        return rc;
    }
    const int type = o.type->ival[0];
    const int encrypt = o.encrypt->count > 0 ? o.encrypt->ival[0] : 1;
    if (type < 1 || type > 4) {
        // No command form exists for it: nothing is uploaded or sent.
        KorvexError("Invalid certificate type specified with -t option.");
        return 2;
    }
    // The PIN travels as one quoted word: one the Kiv's parser cannot take
    // whole is refused before anything is sent.
    const bool sendsPin = type >= 3 && encrypt == 2 && o.pin->count > 0;
    if (sendsPin && o.pin->sval[0][0] == '\0') {
        KorvexError("Invalid syntax. The PKCS12 PIN (-p) must not be empty.");
        return 2;
    }
    if (sendsPin && RemoteKorvexWordsRefused(1, const_cast<char* const*>(o.pin->sval))) {
        KorvexError("The syntax of the command specified is not correct.");
        return 2;
    }
    const RemoteUpload cert{o.file->sval[0], kCertLimit, "Certificate file is too big.", "KIVSSLCERT1",
                            "Unable to transfer certificate to the KIV.",
                            "Insufficient user privileges to perform operation.", 21, 1};
    const bool withKey = o.key->count > 0;
    const RemoteUpload key{withKey ? o.key->sval[0] : nullptr, kCertLimit, "Private Key file is too big.",
                           "KIVSSLPVTKEY1", "Unable to transfer private key to the KIV.", nullptr, 21, 1};
    // Both files are opened before either is sent: a key that cannot be
    // read sends nothing of the certificate.
    OpenedFile certFile, keyFile;
    if (int rc = RemoteKorvexOpenUpload(cert, &certFile.fd); rc != 0) return rc;
    if (withKey) {
        if (int rc = RemoteKorvexOpenUpload(key, &keyFile.fd); rc != 0) return rc;
    }
    if (int rc = RemoteKorvexSendUpload(*context, cert, certFile.fd); rc != 0) return rc;
    if (withKey) {
        if (int rc = RemoteKorvexSendUpload(*context, key, keyFile.fd); rc != 0) return rc;
    }
    uint32_t controllerType = 0;
    RemoteKorvexDiscoverEp(*context, &controllerType);

    char head[96];
    std::string command;
    if (type <= 2) {
        StrFormatBounded(head, sizeof head,
                         withKey ? "korvex sslcertupload -f sslcertfile -k pvtkeyfile -t %d"
                                 : "korvex sslcertupload -f sslcertfile -t %d",
                         type);
        command = head;
    } else {
        StrFormatBounded(head, sizeof head, "korvex sslcertupload -f sslcertfile -e %d -t %d", encrypt,
                         type);
        command = head;
        if (encrypt == 2) {
            if (o.pin->count == 0) {
                KorvexError("Pin not specified for PKCS12 certificate");
                return 1;
            }
            command += " -p \"";
            command += o.pin->sval[0];
            command += '"';
            // The PIN is not left in the process list longer than needed.
            char* word = const_cast<char*>(o.pin->sval[0]);
            explicit_bzero(word, std::strlen(word));
        }
    }
    const bool resets = controllerType == kControllerTypeResets ? (type == 1 || type == 3 || type == 4) : type == 1;
    int rc = RemoteKorvexInstall(*context, command.c_str(),
                                 resets ? "Certificate successfully uploaded to the KIV. The KIV will now reset\n"
                                          "to enable the new certificate and may be offline temporarily."
                                        : "Certificate successfully uploaded to the KIV.");
    explicit_bzero(command.data(), command.size());
    return rc;
}
