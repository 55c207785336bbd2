// The message header of the local controller service, as the client reads
// it: the input's first byte picks the caller's buffer size (1 to 256), the
// rest is what the service sends on the socket (then it closes its side).
// Every message is read until the stream ends; a data message answers its
// length, never more than the buffer holds, and only a message longer than
// the buffer is reported too large. The reads are bounded by the input.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz_support.h"
#include "kivclient.h"
#include "oscommonpipe.h"

namespace {

uint32_t Word(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 65536) return 0;
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return 0;
    const unsigned room = 1u + data[0];
    const uint8_t* stream = data + 1;
    const size_t length = size - 1;
    size_t sent = 0;
    while (sent < length) {
        ssize_t n = send(ends[1], stream + sent, length - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    shutdown(ends[1], SHUT_WR);
    {
        libkiv::KivClientConnection c(std::make_unique<libkiv::OSCommonPipe>(ends[0]));
        std::vector<char> buffer(room + 1, '\x5A');
        size_t at = 0;   // where the next header starts in the stream, while the messages keep in step
        bool inStep = true;
        for (int reads = 0; reads <= static_cast<int>(length / 12) + 1; ++reads) {
            int n = c.Read(buffer.data(), room, 1000);
            Require(buffer[room] == '\x5A');
            if (inStep && at + 12 <= length && Word(stream + at) == libkiv::KIVACCESS_SIGNATURE &&
                Word(stream + at + 4) == libkiv::KIVACCESS_MSG_DATA) {
                const uint32_t want = Word(stream + at + 8);
                Require(c.LastMessageTooLarge() == (want > room));
                if (want <= room && at + 12 + want <= length) Require(n == static_cast<int>(want));
                at += 12 + (want <= room ? want : 0);
                if (want > room) inStep = false;
            } else {
                inStep = false;
            }
            if (n <= 0 && !c.LastMessageTooLarge()) break;
        }
    }   // closes the connection: its close message goes to the service's end
    char drain[64];
    while (recv(ends[1], drain, sizeof drain, MSG_DONTWAIT) > 0) {
    }
    close(ends[1]);
    return 0;
}
