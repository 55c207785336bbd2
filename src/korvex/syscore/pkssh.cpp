/*
 * Uploads, shows and deletes the SSH public keys of a Kiv user, with one KivPKSSH record as the
 * carrier for every operation. An accessor clears the caller's key status, checks user and key,
 * allocates a fresh record, fills in the part it needs and makes one Kiv call. Uploads and deletes
 * go through Write, where a mask tells the Kiv which part of the record counts; a view reads the
 * user's record and copies one slot out. The Kiv's status word is handed back even when the call
 * fails.
 */
#include "pkssh.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <sys/stat.h>

#include "groupfield.h"
#include "kivext_certs.h"
#include "oslib.h"

namespace {

// Room for a key of 1024 bytes and its NUL.
constexpr uint16_t kViewMin = 1025;
constexpr size_t kTextLimit = 1025;   // a text this long or longer is refused
constexpr off_t kFileMax = 1024;

// Closes the stream on every return path; unique_ptr does not call it when the open gave null.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Key 1 gives 0x02 and key 4 gives 0x10; bit 0 is left free for the delete request. The key must
// be at least 1, or the shift count would be negative.
uint16_t KeyMask(uint8_t key) { return static_cast<uint16_t>(0x02u << (key - 1)); }

// The checks every accessor begins with, after its pointer: the user, then the key.
bool IndexesOk(SyscoreSite site, uint8_t user, uint8_t key)
{
    if (user < kKivPKSSHFirstUser || user > kKivPKSSHLastUser) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Invalid User Index specified, expected 2 -16\n\n",
                        site.file, site.line);
        return false;
    }
    // Callers index the slots with key - 1 and shift by it, so this check has to come before
    // either.
    if (key < 1 || key > kKivPKSSHKeys) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Invalid Key Index specified, expected 1 -4\n\n", site.file,
                        site.line);
        return false;
    }
    return true;
}

// Gives a value-initialised record, or null when memory runs out, which each caller turns into
// SYSCORE_NO_MEMORY.
std::unique_ptr<KivPKSSH> NewRecord()
{
    return std::unique_ptr<KivPKSSH>(new (std::nothrow) KivPKSSH());
}

// Stores the status word before it looks at the result, so the caller can learn why the Kiv
// refused. keyStatus must not be null here; the accessors pass a local word when their caller gave
// none.
SyscoreStatus Write(SyscoreSite site, uint8_t user, uint16_t mask, const KivPKSSH* record, uint32_t* keyStatus)
{
    uint32_t word = 0;
    uint32_t rc = SYSCORE_KIV_CALL(setKivPKSSH, user, mask, record, &word);
    *keyStatus = word;
    if (rc != 0) {
        return SyscoreFail(site, SYSCORE_FAILED);
    }
    return SYSCORE_OK;
}

}  // namespace

SyscoreStatus PKSSHKeyDelete(uint8_t user, uint8_t key, uint32_t* keyStatus)
{
    uint32_t ignored = 0;
    // A caller may pass null for the status. Clearing the word before any check means an early
    // refusal never leaves an old status behind.
    uint32_t* word = keyStatus != nullptr ? keyStatus : &ignored;
    *word = 0;
    if (!IndexesOk(SYSCORE_SITE, user, key)) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    std::unique_ptr<KivPKSSH> record = NewRecord();
    if (!record) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_NO_MEMORY);
    }
    // A delete names its key by number under mask 0x01 and leaves the key slots unfilled, whereas
    // an upload fills a slot and sets that slot's bit.
    record->keyNumber = key;
    return Write(SYSCORE_SITE, user, 0x01, record.get(), word);
}

SyscoreStatus PKSSHKeyTextUpload(uint8_t user, uint8_t key, const char* text, uint32_t* keyStatus)
{
    uint32_t ignored = 0;
    uint32_t* word = keyStatus != nullptr ? keyStatus : &ignored;
    *word = 0;
    if (text == nullptr || !IndexesOk(SYSCORE_SITE, user, key)) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    // The count stops at 1025, so a text of 1024 characters passes and a longer one is refused
    // without being scanned to its end.
    const size_t n = strnlen(text, kTextLimit);
    if (n >= kTextLimit) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_VALUE_TOO_LONG);
    }
    std::unique_ptr<KivPKSSH> record = NewRecord();
    if (!record) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_NO_MEMORY);
    }
    // The slot carries its own length; the NUL is neither copied nor counted.
    KivPKSSHKey& slot = record->key[key - 1];
    slot.length = static_cast<uint16_t>(n);
    memcpy(slot.text, text, n);
    return Write(SYSCORE_SITE, user, KeyMask(key), record.get(), word);
}

SyscoreStatus PKSSHKeyFileUpload(uint8_t user, uint8_t key, const char* path, uint32_t* keyStatus)
{
    uint32_t ignored = 0;
    uint32_t* word = keyStatus != nullptr ? keyStatus : &ignored;
    *word = 0;
    if (path == nullptr || !IndexesOk(SYSCORE_SITE, user, key)) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    // One open, judged on its descriptor: only a regular file is read.
    OSOpenFailure why = OSOpenFailure::None;
    std::unique_ptr<std::FILE, FileCloser> file(OSOpenUserFileStream(path, 0, &why));
    struct stat st {};
    if (!file || fstat(fileno(file.get()), &st) != 0) {
        // Decided before the trace call, which may change errno. A path that is missing or not a
        // regular file gives SYSCORE_FILE_EXAMINE, any other failure SYSCORE_FILE_OPEN.
        const bool examine = why == OSOpenFailure::NotRegular || errno == ENOENT;
        TraceLogMessage(TRACE_LEVEL_ERROR,
                        examine ? "ERROR: %s [%d]: Error while attempting to stat %s\n\n"
                                : "ERROR: %s [%d]: Unable to open file for reading: %s\n",
                        TRACE_FILE, __LINE__, path);
        return SyscoreFail(SYSCORE_SITE, examine ? SYSCORE_FILE_EXAMINE : SYSCORE_FILE_OPEN);
    }
    // A file of 1024 bytes passes and one of 1025 is refused, before a record is allocated.
    if (st.st_size > kFileMax) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_VALUE_TOO_LONG);
    }
    std::unique_ptr<KivPKSSH> record = NewRecord();
    if (!record) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_NO_MEMORY);
    }
    KivPKSSHKey& slot = record->key[key - 1];
    // The bytes go as they are, line ends included.
    size_t n = std::fread(slot.text, 1, sizeof slot.text, file.get());
    // An empty file and a read error both end here, so neither sends a key of length 0.
    if (n == 0) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Unable to open file for reading: %s\n", TRACE_FILE,
                        __LINE__, path);
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FILE_READ);
    }
    // The length is the number of bytes really read, not the size fstat gave, which may be out of
    // date by now.
    slot.length = static_cast<uint16_t>(n);
    return Write(SYSCORE_SITE, user, KeyMask(key), record.get(), word);
}

SyscoreStatus PKSSHKeyView(char* text, uint16_t size, uint8_t user, uint8_t key, uint32_t* keyStatus)
{
    uint32_t ignored = 0;
    uint32_t* word = keyStatus != nullptr ? keyStatus : &ignored;
    *word = 0;
    if (text == nullptr || size < kViewMin || !IndexesOk(SYSCORE_SITE, user, key)) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    std::unique_ptr<KivPKSSH> record = NewRecord();
    if (!record) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_NO_MEMORY);
    }
    uint32_t status = 0;
    // The call takes no key number: it fills the user's record, and the wanted slot is picked out
    // afterwards.
    uint32_t rc = SYSCORE_KIV_CALL(getKivPKSSH, user, record.get(), &status);
    *word = status;
    if (rc != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    // The length comes from the Kiv, so it is held against the slot's limit and the caller's
    // buffer before anything is copied. As a size_t, n + 1 cannot wrap. A key of 1024 bytes needs
    // 1025 and just fits the smallest buffer allowed.
    const KivPKSSHKey& slot = record->key[key - 1];
    const size_t n = slot.length;
    // A key of 1025 bytes and its terminator do not fit 1025 bytes.
    if (n > kKivPKSSHKeyMax || n + 1 > size) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_NO_ROOM);
    }
    memcpy(text, slot.text, n);
    // The slot is copied by length, so the terminator has to be added here.
    text[n] = '\0';
    return SYSCORE_OK;
}
