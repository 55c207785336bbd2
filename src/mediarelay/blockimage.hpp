// A plain block image: the minimal medium both readers serve until the full
// command sets are in place.
#pragma once

#include <cstdint>
#include <string>

#include "iusb.hpp"

class BlockImage {
public:
    BlockImage(uint32_t blockSize, bool writable) : blockSize_(blockSize), writable_(writable) {}
    int Open(const char* path);
    void Close() { open_ = false; }
    // TEST UNIT READY, READ CAPACITY, READ(10) and (when writable) WRITE(10);
    // anything else is refused.
    int Execute(IUSB_SCSI_PACKET* request, IUSB_SCSI_PACKET* reply, unsigned long* dataLength);

private:
    std::string path_;
    uint32_t blockSize_;
    bool writable_;
    bool open_ = false;
};
