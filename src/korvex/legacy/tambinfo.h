// The legacy session record, built by the legacy front end and copied by the
// network transports (mode word, address, user name, password, port,
// verifyPeer). Same layout as the firmware tools' 556-byte record.
#pragma once

#include <cstddef>
#include <cstdint>

struct _TAMB_TRANSPORT_INFO {
    uint32_t kind;            // 3
    uint32_t transport;       // 1 before an address is known, 3 SPCMP over TCP, 4 XML over HTTPS
    uint32_t mode;            // 1 by default, 3 when -r is given with credentials
    char addr[22];            // host or dotted address, without a port
    char user[256];
    char password[256];
    int32_t port;             // -1 when none was given
    uint32_t verifyPeer;      // 1 with -S
};
static_assert(sizeof(_TAMB_TRANSPORT_INFO) == 556);
static_assert(offsetof(_TAMB_TRANSPORT_INFO, addr) == 12 && offsetof(_TAMB_TRANSPORT_INFO, user) == 34 &&
              offsetof(_TAMB_TRANSPORT_INFO, password) == 290 && offsetof(_TAMB_TRANSPORT_INFO, port) == 548 &&
              offsetof(_TAMB_TRANSPORT_INFO, verifyPeer) == 552);
