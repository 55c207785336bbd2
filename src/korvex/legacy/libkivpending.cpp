// PENDING: the access library's transfers that are not in this build yet:
// the file transfers of the pipe and TCP transports.
#include "libkiv.h"

namespace libkiv {

// File transfers: nothing is sent.
int tambSpcmpGetFile(int, const char*, const char*) { return LIBKIV_UNKNOWN_FAILURE; }
int tambSpcmpPutFile(int, const char*, const char*) { return LIBKIV_UNKNOWN_FAILURE; }
int spcmpTcpGetFile(int, const char*, const char*) { return LIBKIV_UNKNOWN_FAILURE; }
int spcmpTcpPutFile(int, const char*, const char*) { return LIBKIV_UNKNOWN_FAILURE; }

}  // namespace libkiv
