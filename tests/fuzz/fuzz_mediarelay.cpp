// What the Kiv controls reaches mediarelay's parsers: the web pages' answers
// and the SCSI request packets that the readers execute. Both are fed here.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cdrom/isoimage.hpp"
#include "floppy/floppyimage.hpp"
#include "httpsclient.hpp"
#include "websession.hpp"

namespace {

// Builds a zero-filled image with just the few header bytes set below, and returns its path. The
// process id in the name keeps fuzzers running side by side off each other's files; a failed or
// short write aborts, since no input could be tested without the image.
std::string MakeImage(const char* name, size_t size, bool iso) {
    std::string path = std::string("/tmp/") + name + "-" + std::to_string(getpid());
    std::string content(size, '\0');
    if (iso) {
        // 32769 is 16 * 2048 + 1: the identifier follows the type byte of the volume descriptor in
        // sector 16.
        std::memcpy(&content[32769], "CD001", 5);
    } else {
        content[11] = 0; content[12] = 2;            // 512-byte sectors
        // The sector count is little-endian: 2880 sectors are 0x0B40, so byte 19 gets 0x40 and
        // byte 20 gets 0x0B.
        content[19] = char(size / 512 & 0xFF); content[20] = char(size / 512 >> 8);
        content[21] = char(0xF0); content[24] = 18; content[26] = 2; content[38] = 0x29;
    }
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || write(fd, content.data(), content.size()) != ssize_t(content.size())) std::abort();
    close(fd);
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Static, so the images are written once per process and reopened for each input.
    static const std::string floppy = MakeImage("fuzz-fd", 2880 * 512, false);
    static const std::string iso = MakeImage("fuzz-cd", 200 * 2048, true);
    static std::vector<uint8_t> req(iusb::kBufferSize), rep(iusb::kBufferSize);

    std::string text(reinterpret_cast<const char*>(data), size);
    std::string out, err;
    int port = 0;
    ParseSessionCookie(text, out, err);
    ParseSessionToken(text, out, err);
    ParseVmediaPort(text, size % 2, port, err);
    LoginRefused(text);
    HttpResponse r;
    ParseHttpAnswer(text, r);

    // The packet as received: the header's length says how much follows.
    size_t n = size < iusb::kBufferSize ? size : iusb::kBufferSize;
    // The buffer outlives the call, so a short input would otherwise be followed by header bytes
    // of an earlier one.
    std::fill(req.begin(), req.begin() + 62, 0);
    std::memcpy(req.data(), data, n);
    // With 100 bytes received, 68 follow the 32-byte header; this replaces whatever length the
    // input carried at offset 12.
    uint32_t body = n > 32 ? uint32_t(n - 32) : 0;
    iusb::PutLE32(&req[12], body);
    auto* rq = reinterpret_cast<IUSB_SCSI_PACKET*>(req.data());
    auto* rp = reinterpret_cast<IUSB_SCSI_PACKET*>(rep.data());
    unsigned long len = 0;
    FloppyImage fd;
    if (OpenFloppyImage(floppy.c_str(), fd) == 0) {
        ExecuteFloppyImageSCSICmd(rq, rp, &len, fd);   // the first command
        // The same request again, now on an image that has already served a command.
        ExecuteFloppyImageSCSICmd(rq, rp, &len, fd);
        if (len > iusb::kMaxData) std::abort();
        CloseFloppyImage(fd);   // an image holds its descriptor until closed
    }
    IsoImage cd;
    if (OpenCDROMImage(iso.c_str(), cd) == 0) {
        SetByteOrder(0, cd);
        ExecuteSCSICmd(rq, rp, &len, cd);
        ExecuteSCSICmd(rq, rp, &len, cd);
        if (len > iusb::kMaxData) std::abort();
        CloseCDROMImage(cd);
    }
    return 0;
}
