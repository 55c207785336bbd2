/*
 * Carries certificates, keys and keytabs between files or text buffers and the controller. All of
 * them travel in a blob whose first two bytes are the length, low byte first, followed by the
 * data; the larger user blobs also carry a user number at a fixed offset. Uploads share one path
 * from file to blob to write slot, and views share one from read slot to terminated text. The
 * functions at the end never contact the controller: they serve fixed sample texts for certificate
 * subjects.
 */
#include "cert.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string.h>
#include <sys/stat.h>

#include "filesave.h"
#include "groupfield.h"
#include "kivext_certs.h"
#include "oslib.h"

namespace {

// Equals the largest length two bytes can express. Callers of the views must bring this much room
// even for a short text.
constexpr uint32_t kViewMin = 65535;
constexpr uint8_t kLastUser = 16;
constexpr size_t kUploadLimit = 65535;   // a file this long or longer is refused

// A blob of the call's own; zeroed before it is freed, as it may hold a key.
struct Blob {
    std::unique_ptr<uint8_t[]> bytes;
    size_t size = 0;
    explicit Blob(size_t n)
    {
        // Allocation failure gives a null pointer instead of an exception, so every user must test
        // bytes before touching the blob. The trailing parentheses zero the array.
        bytes.reset(new (std::nothrow) uint8_t[n]());
        size = bytes ? n : 0;
    }
    ~Blob()
    {
        if (bytes) {
            // An ordinary memset on memory about to be freed may be optimised away; explicit_bzero
            // is not.
            explicit_bzero(bytes.get(), size);
        }
    }
    Blob(const Blob&) = delete;
    Blob& operator=(const Blob&) = delete;
    // Low byte first: 0x34, 0x12 gives 0x1234, or 4660. Needs a blob whose allocation succeeded.
    uint16_t Length() const { return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)); }
};

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

using BlobWriteFn = uint32_t (*)(KivIpmi*, const uint8_t*);
using BlobReadFn = uint32_t (*)(KivIpmi*, uint8_t*);

// The cast cannot check the signature, so the slot must be one whose operation takes a blob. The
// result can be null and is tested before the call.
BlobWriteFn WriteSlot(uint32_t slot) { return reinterpret_cast<BlobWriteFn>(SyscoreSlot(slot)); }
BlobReadFn ReadSlot(uint32_t slot) { return reinterpret_cast<BlobReadFn>(SyscoreSlot(slot)); }

// An absent operation is turned into an ordinary failure code, so callers need only one test for
// non-zero.
uint32_t CallRead(uint32_t slot, uint8_t* blob)
{
    BlobReadFn op = ReadSlot(slot);
    return op != nullptr ? op(g_pKivIpmi, blob) : static_cast<uint32_t>(KIVIPMI_COMMAND_FAILED);
}

// Traces the bad index itself. Callers test it last, so the message appears only when their other
// arguments were acceptable.
bool UserOk(SyscoreSite site, uint8_t user)
{
    if (user >= 1 && user <= kLastUser) {
        return true;
    }
    TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Invalid index specified, expected 1 -16\n\n", site.file,
                    site.line);
    return false;
}

// Reads the file into a fresh blob and sends it with the slot's operation:
// every check comes before the one write to the Kiv.
SyscoreStatus Upload(SyscoreSite site, const char* path, uint32_t slot, size_t blobSize, uint8_t user)
{
    // One open, judged on its descriptor: only a regular file is read.
    OSOpenFailure why = OSOpenFailure::None;
    std::unique_ptr<std::FILE, FileCloser> file(OSOpenUserFileStream(path, 0, &why));
    struct stat st {};
    if (!file || fstat(fileno(file.get()), &st) != 0) {
        // A missing or non-regular file reports SYSCORE_FILE_EXAMINE; other causes, such as denied
        // permission, report SYSCORE_FILE_OPEN. errno is read before the trace call, which might
        // change it.
        const bool examine = why == OSOpenFailure::NotRegular || errno == ENOENT;
        TraceLogMessage(TRACE_LEVEL_ERROR,
                        examine ? "ERROR: %s [%d]: Error while attempting to stat %s\n\n"
                                : "ERROR: %s [%d]: Unable to open file for reading: %s\n",
                        site.file, site.line, path);
        return SyscoreFail(site, examine ? SYSCORE_FILE_EXAMINE : SYSCORE_FILE_OPEN);
    }
    // The largest size accepted is 65534, which fits the two length bytes. This is judged before
    // the blob is allocated.
    if (static_cast<uint64_t>(st.st_size) >= kUploadLimit) {
        return SyscoreFail(site, SYSCORE_FILE_EXAMINE);
    }
    Blob blob(blobSize);
    if (!blob.bytes) {
        return SyscoreFail(site, SYSCORE_NO_MEMORY);
    }
    // Data starts at byte 2, behind the length. The read is capped as well, so a file that grows
    // after the size check still gives a length that fits 16 bits. The blob must hold at least
    // 65535 + 2 bytes.
    size_t n = std::fread(blob.bytes.get() + 2, 1, kUploadLimit, file.get());
    // An empty file ends here just like a read error, so an upload never sends a blob of length
    // zero.
    if (n == 0) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Unable to open file for reading: %s\n", site.file,
                        site.line, path);
        return SyscoreFail(site, SYSCORE_FILE_READ);
    }
    // A file of 300 bytes, 0x012C, stores 0x2C and then 0x01, the order Length() expects.
    blob.bytes[0] = static_cast<uint8_t>(n);
    blob.bytes[1] = static_cast<uint8_t>(n >> 8);
    // The blob size is what marks a user upload; for other sizes the user argument is ignored, and
    // callers pass 0.
    if (blobSize == kKivUserCertBlobSize) {
        blob.bytes[kKivCertBlobUser] = user;
    }
    BlobWriteFn op = WriteSlot(slot);
    if (op == nullptr || op(g_pKivIpmi, blob.bytes.get()) != 0) {
        return SyscoreFail(site, SYSCORE_FAILED);
    }
    return SYSCORE_OK;
}

// The text of a view up to the terminator the read wrote, into text[size].
SyscoreStatus View(SyscoreSite site, char* text, uint32_t size, uint32_t slot, size_t blobSize, uint8_t user,
                   bool absentKnown)
{
    Blob blob(blobSize);
    if (!blob.bytes) {
        return SyscoreFail(site, SYSCORE_NO_MEMORY);
    }
    // The same buffer carries the request and the answer, so the user number must be in place
    // before the read.
    if (blobSize == kKivUserCertBlobSize) {
        blob.bytes[kKivCertBlobUser] = user;
    }
    uint32_t rc = CallRead(slot, blob.bytes.get());
    // Only the views that pass absentKnown tell a missing certificate apart; for the user views
    // every failure is SYSCORE_FAILED.
    if (rc != 0) {
        return SyscoreFail(site, absentKnown && rc == KIVIPMI_OBJECT_ABSENT ? SYSCORE_NO_CERTIFICATE : SYSCORE_FAILED);
    }
    const char* data = reinterpret_cast<const char*>(blob.bytes.get() + 2);
    // The text ends at the first zero byte or at the stored length, whichever comes first.
    size_t n = strnlen(data, blob.Length());
    // Still needed although callers demand 65535 bytes: a text of 65535 characters needs 65536
    // with its terminator.
    if (n + 1 > size) {
        return SyscoreFail(site, SYSCORE_NO_ROOM);
    }
    memcpy(text, data, n);
    text[n] = '\0';
    return SYSCORE_OK;
}

}  // namespace

SyscoreStatus CertUpload(uint8_t kind, const char* path)
{
    if (path == nullptr || (kind != 1 && kind != 2)) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    // Kind 1 selects the server certificate and kind 2 the CA certificate, here and in the other
    // functions taking a kind.
    return Upload(SYSCORE_SITE, path, kind == 1 ? KIVIPMI_SLOT_setKivServerCert : KIVIPMI_SLOT_setKivCaCert,
                  kKivCertBlobSize, 0);
}

SyscoreStatus UserCertUpload(uint8_t kind, const char* path, uint8_t user)
{
    if (path == nullptr || (kind != 1 && kind != 2) || !UserOk(SYSCORE_SITE, user)) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    return Upload(SYSCORE_SITE, path, kind == 1 ? KIVIPMI_SLOT_setKivUserCert : KIVIPMI_SLOT_setKivUserCaCert,
                  kKivUserCertBlobSize, user);
}

SyscoreStatus KeyUpload(uint32_t /*kind*/, const char* path)
{
    if (path == nullptr) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    return Upload(SYSCORE_SITE, path, KIVIPMI_SLOT_setKivServerKey, kKivCertBlobSize, 0);
}

SyscoreStatus KrbKeytabUpload(const char* path)
{
    if (path == nullptr) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    return Upload(SYSCORE_SITE, path, KIVIPMI_SLOT_setKrbKeytab, kKivCertBlobSize, 0);
}

SyscoreStatus CertDownload(uint8_t kind, const char* path)
{
    if (path == nullptr || (kind != 1 && kind != 2)) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    Blob blob(kKivCertBlobSize);
    if (!blob.bytes) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_NO_MEMORY);
    }
    // The blob is fetched before the file is opened, so a failed read leaves an existing file at
    // that path alone.
    if (CallRead(kind == 1 ? KIVIPMI_SLOT_getKivServerCert : KIVIPMI_SLOT_getKivCaCert, blob.bytes.get()) != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    // A certificate is public: the file keeps the usual mode.
    switch (SyscoreSaveFile(path, blob.bytes.get() + 2, blob.Length(), 0666)) {
        case SYSCORE_FILE_SAVED: return SYSCORE_OK;
        case SYSCORE_FILE_SAVE_OPEN:
            TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Unable to open file for writing: %s\n", TRACE_FILE,
                            __LINE__, path);
            return SyscoreFail(SYSCORE_SITE, SYSCORE_FILE_OPEN);
        // Leaves the switch for the write failure report below it.
        case SYSCORE_FILE_SAVE_WRITE: break;
    }
    TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Unable to write to file\n", TRACE_FILE, __LINE__);
    return SyscoreFail(SYSCORE_SITE, SYSCORE_FILE_WRITE);
}

SyscoreStatus CertView(char* text, uint32_t size, uint8_t kind)
{
    if (text == nullptr || size < kViewMin || (kind != 1 && kind != 2)) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    return View(SYSCORE_SITE, text, size, kind == 1 ? KIVIPMI_SLOT_getKivServerCertView : KIVIPMI_SLOT_getKivCaCertView,
                kKivCertBlobSize, 0, true);
}

SyscoreStatus UserCertView(char* text, uint32_t size, uint8_t kind, uint8_t user)
{
    if (text == nullptr || size < kViewMin || (kind != 1 && kind != 2) || !UserOk(SYSCORE_SITE, user)) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    return View(SYSCORE_SITE, text, size,
                kind == 1 ? KIVIPMI_SLOT_getKivUserCertView : KIVIPMI_SLOT_getKivUserCaCertView, kKivUserCertBlobSize,
                user, false);
}

// ---- Sample subject texts ------------------------------------------------------------

namespace {

// The two texts a subject field can have: server for kind 1, ca for kind 2.
struct Sample {
    const char* server;
    const char* ca;
};

// Copies one of two constants, so the result does not depend on any installed certificate.
SyscoreStatus SampleText(SyscoreSite site, uint8_t kind, char* out, uint16_t size, Sample sample)
{
    if (out == nullptr || (kind != 1 && kind != 2)) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    const char* text = kind == 1 ? sample.server : sample.ca;
    // The terminator counts, and nothing is cut to fit: "Texas" needs 6 bytes, and 5 give a bad
    // argument.
    if (strlen(text) + 1 > size) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    memcpy(out, text, strlen(text) + 1);
    return SYSCORE_OK;
}

}  // namespace

// The sizeof counts the terminator, so five bytes are the least accepted.
SyscoreStatus CertGetKeySize(uint8_t kind, char* out, uint16_t size)
{
    // Checks the buffer against its sample and writes nothing.
    if (out == nullptr || (kind != 1 && kind != 2) || size < sizeof "1024") {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    return SYSCORE_OK;
}
SyscoreStatus CertGetEmailAddress(uint8_t kind, char* out, uint16_t size)
{
    return SampleText(SYSCORE_SITE, kind, out, size, {"kiv@example.com", "ca@example.com"});
}
SyscoreStatus CertGetCountryCode(uint8_t kind, char* out, uint16_t size)
{
    return SampleText(SYSCORE_SITE, kind, out, size, {"US", "US"});
}
SyscoreStatus CertGetStateName(uint8_t kind, char* out, uint16_t size)
{
    return SampleText(SYSCORE_SITE, kind, out, size, {"Texas", "Texas"});
}
SyscoreStatus CertGetLocality(uint8_t kind, char* out, uint16_t size)
{
    return SampleText(SYSCORE_SITE, kind, out, size, {"Austin", "Austin"});
}
SyscoreStatus CertGetOrgUnit(uint8_t kind, char* out, uint16_t size)
{
    // The room needed depends on the kind: 18 bytes for kind 1, 22 for kind 2.
    return SampleText(SYSCORE_SITE, kind, out, size, {"Remote Management", "Certificate Authority"});
}
SyscoreStatus CertGetOrgName(uint8_t kind, char* out, uint16_t size)
{
    return SampleText(SYSCORE_SITE, kind, out, size, {"Example Org", "Example Org"});
}
SyscoreStatus CertGetCommonName(uint8_t kind, char* out, uint16_t size)
{
    return SampleText(SYSCORE_SITE, kind, out, size, {"KIV Default certificate", "Example CA"});
}
