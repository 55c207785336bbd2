// Packet layout, the receive routine and the request loop over a socket pair
// with a recording reader.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "iusb.hpp"
#include "redirprotocol.hpp"
#include "scsireply.hpp"

namespace {

// Drives the request loop and the receive routine through one end of a socket pair, and checks the
// reply header and authentication packet builders in plain memory. Packet builds a request, Pair
// owns both descriptors, and ReadReply collects one framed answer. RecordingReader stands in for a
// drive and keeps the CDB of each command the loop hands it. The loop runs in a thread of its own
// and takes its reader and two flags from globals, so these are set before the thread starts and
// the reader is released only after the join.
struct RecordingReader : CFloppyReader {
    std::vector<std::vector<uint8_t>> cdbs;
    int OpenDevice(const char*, int) override { return 0; }
    int CloseDevice() override { return 0; }
    int ExecuteSCSICmd(IUSB_SCSI_PACKET* rq, IUSB_SCSI_PACKET* rp, unsigned long* len) override {
        scsireply::Begin(rq, rp);
        // The 12 bytes are copied, so the record stays readable after the request buffer has been
        // filled again.
        cdbs.emplace_back(rq->CommandPkt.Cdb, rq->CommandPkt.Cdb + 12);
        scsireply::SetSense(rp, 0, 0, 0, 0);
        *len = rq->CommandPkt.Cdb[0] == 0x28 ? 16 : 0;
        // A READ(10), opcode 0x28, claims 16 data bytes and other commands claim none, so reply
        // sizes of 77 and 61 bytes tell them apart.
        scsireply::SetDataLength(rp, *len);
        return 0;
    }
    int ListFloppyDrives(std::vector<std::string>&) override { return 0; }
    int CreateFloppyImage(const char*) override { return 0; }
    int LoadFromImage(const char*) override { return 0; }
    const char* GetVersion() override { return "test"; }
};

std::vector<uint8_t> Packet(std::vector<uint8_t> cdb, size_t bodyLen) {
    std::vector<uint8_t> p(32 + bodyLen, 0);
    std::memcpy(p.data(), "IUSB    ", 8);
    iusb::PutLE32(&p[12], uint32_t(bodyLen));
    p[11] = 0x77;   // a checksum the client does not examine
    // The CDB starts at offset 41, nine bytes into the body. With bodyLen 0 the packet ends at 32
    // and the second bound keeps the loop from writing past it.
    for (size_t i = 0; i < cdb.size() && 41 + i < p.size(); ++i) p[41 + i] = cdb[i];
    return p;
}

struct Pair {
    int fds[2];
    Pair() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0); }
    // A test that closes fds[1] itself must set it to -1, or the descriptor would be closed twice
    // here.
    ~Pair() { close(fds[0]); if (fds[1] >= 0) close(fds[1]); }
};

// Returns an empty vector on a short read, so a size check in the caller reports it. MSG_WAITALL
// matters because a stream socket may deliver one reply in pieces.
std::vector<uint8_t> ReadReply(int fd) {
    std::vector<uint8_t> r(32);
    if (recv(fd, r.data(), 32, MSG_WAITALL) != 32) return {};
    uint32_t body = iusb::GetLE32(&r[12]);
    r.resize(32 + body);
    if (body && recv(fd, r.data() + 32, body, MSG_WAITALL) != ssize_t(body)) return {};
    return r;
}

}  // namespace

TEST(MediarelayIusb, ReplyHeaderAndAuthPacket) {
    IUSB_HEADER req{};
    std::memcpy(req.Signature, "IUSB    ", 8);
    req.Reserved1[0] = 0x12;
    req.HeaderCheckSum = 0x99;
    req.Reserved3[5] = 0xFE;
    IUSB_HEADER rep{};
    iusb::BuildReplyHeader(req, rep, 2048);
    EXPECT_EQ(rep.Direction, 0x80);
    EXPECT_EQ(iusb::BodyLength(rep), 2048u + 29);
    EXPECT_EQ(rep.Reserved1[0], 0x12);
    // All 32 header bytes, the checksum included, must add up to a multiple of 256: if the other
    // 31 sum to 0x1F0, the checksum has to be 0x10.
    unsigned sum = 0;
    for (size_t i = 0; i < 32; ++i) sum += reinterpret_cast<uint8_t*>(&rep)[i];
    EXPECT_EQ(sum % 256, 0u);

    uint8_t auth[iusb::kAuthPacketSize];
    ASSERT_TRUE(iusb::BuildAuthPacket("0123456789abcdef", auth, sizeof auth));
    EXPECT_EQ(std::memcmp(auth + 63, "0123456789abcdef", 16), 0);
    // The 16-character token fills offsets 63 to 78, so this byte ends it. The 17-character token
    // below is refused, not cut.
    EXPECT_EQ(auth[79], 0);
    EXPECT_EQ(iusb::GetLE32(auth + 12), 129u);
    EXPECT_FALSE(iusb::BuildAuthPacket("0123456789abcdefX", auth, sizeof auth));
}

TEST(MediarelayProtocol, HeaderOnlyPacketNeverRepeatsTheLastCommand) {
    Pair pair;
    auto reader = std::make_unique<RecordingReader>();
    // Ownership moves to gFloppyReader on the next line; this pointer is good until the reset at
    // the end of the test.
    RecordingReader* rec = reader.get();
    gFloppyReader = std::move(reader);
    floppykiller = 0;
    floppyimage = 0;
    std::thread loop([&] { FloppyProcessiUsbRequests(pair.fds[0], 0, nullptr); });
    auto read10 = Packet({0x28, 0, 0, 0, 0, 5, 0, 0, 1}, 29);
    ASSERT_EQ(write(pair.fds[1], read10.data(), read10.size()), ssize_t(read10.size()));
    auto r1 = ReadReply(pair.fds[1]);
    ASSERT_EQ(r1.size(), 61u + 16);
    auto header = Packet({}, 0);
    ASSERT_EQ(write(pair.fds[1], header.data(), header.size()), 32);
    auto r2 = ReadReply(pair.fds[1]);
    ASSERT_EQ(r2.size(), 61u);
    EXPECT_EQ(r2[41], 0);
    unsigned sum = 0;
    for (int i = 0; i < 32; ++i) sum += r2[i];
    EXPECT_EQ(sum % 256, 0u);
    // A body longer than the buffer ends the session.
    auto huge = Packet({}, 0);
    iusb::PutLE32(&huge[12], uint32_t(iusb::kMaxBody + 1));
    // Just the header is sent, so the announced length alone has to end the loop; otherwise the
    // join would hang.
    ASSERT_EQ(write(pair.fds[1], huge.data(), 32), 32);
    // The loop thread writes cdbs, so it is read only after the join. Two entries show that the
    // oversized packet did not reach the reader.
    loop.join();
    ASSERT_EQ(rec->cdbs.size(), 2u);
    EXPECT_EQ(rec->cdbs[0][0], 0x28);
    EXPECT_EQ(rec->cdbs[1], std::vector<uint8_t>(12, 0));
    gFloppyReader.reset();
}

TEST(MediarelayProtocol, ReceiveChecksSignatureAndCompleteness) {
    static uint8_t buf[iusb::kBufferSize];
    {
        Pair pair;
        auto p = Packet({0x00}, 29);
        p[4] = 'X';
        ASSERT_EQ(write(pair.fds[1], p.data(), p.size()), ssize_t(p.size()));
        EXPECT_EQ(RecviUsbPacket(pair.fds[0], 0, buf, nullptr), 1);
    }
    {
        Pair pair;
        auto p = Packet({0x00}, 29);
        // Arrives in pieces, then the peer closes half-way through the next one.
        ASSERT_EQ(write(pair.fds[1], p.data(), 10), 10);
        // After the first 10 bytes come the other 51, then 40 bytes of a second packet: its whole
        // header but just 8 of its 29 body bytes.
        std::thread rest([&] { usleep(20000); (void)!write(pair.fds[1], p.data() + 10, p.size() - 10);
                               (void)!write(pair.fds[1], p.data(), 40); close(pair.fds[1]); pair.fds[1] = -1; });
        EXPECT_EQ(RecviUsbPacket(pair.fds[0], 0, buf, nullptr), 0);
        EXPECT_EQ(RecviUsbPacket(pair.fds[0], 0, buf, nullptr), 1);
        // The thread uses p and pair by reference, so it must end before they leave scope.
        rest.join();
    }
}
