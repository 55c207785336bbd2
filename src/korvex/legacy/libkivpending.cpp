// PENDING: the access library's transport that is not in this build yet:
// XML over HTTPS.
#include "libkiv.h"

namespace libkiv {

namespace {

// XML over HTTPS (transport 2): the start fails, so that a controller of
// that generation is reported, never half spoken to.
int XmlInit() { return LIBKIV_BAD_TRANSPORT; }
int XmlUninit() { return 0; }
int XmlObjectName(int, const char*, char*, int, int*) { return LIBKIV_NOT_INITIALIZED; }
int XmlObjectIdGet(int, int, int, int, char*, int, int*) { return LIBKIV_NOT_INITIALIZED; }
int XmlObjectIdSet(int, int, int, int, const char*, int*) { return LIBKIV_NOT_INITIALIZED; }
int XmlFile(int, const char*, const char*) { return LIBKIV_NOT_INITIALIZED; }
bool XmlFrameSent() { return false; }

}  // namespace

const LibkivTransport xmlTcpTransport{XmlInit,        XmlUninit, XmlObjectName, XmlObjectIdGet,
                                      XmlObjectIdSet, XmlFile,   XmlFile,       XmlFrameSent};

int xmlTcpSetSessionInfo(const _TAMB_TRANSPORT_INFO* session) { return session ? 0 : LIBKIV_BAD_PARAMETER; }
void xmlTcpForgetSession() {}

}  // namespace libkiv
