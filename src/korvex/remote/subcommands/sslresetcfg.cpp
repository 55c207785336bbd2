// sslresetcfg: has the Kiv regenerate its web server certificate. The Kiv
// then restarts its web server, so a connection that drops after the
// request went out is the expected end.
#include "output.h"
#include "remotesub.h"
#include "strlib.h"
#include "tracelog.h"
#include "transport/tryalloc.h"

namespace {
constexpr uint32_t kResetBufferSize = 32768;
constexpr const char* kRegenerated = "Certificate regenerated successfully and webserver restarted";
}  // namespace

int RemoteKorvexSslCertReset(XMLHTTP_CONTEXT** context, int argc, char** argv)
{
    if (!context || !argv) {
        TRACE_ASSERT_FAILED();
        return 2;
    }
    if (argc < 1 || !StrEqual(argv[0], "sslresetcfg")) return REMOTE_KORVEX_NOT_MINE;
    auto out = TryMakeBuffer(kResetBufferSize);
    if (!out) {
        TRACE_ASSERT_FAILED();
        return 7;
    }
    uint32_t code = 1;
    if (xmlHttpSendCommand(*context, "korvex getconfig -g peltaInfo", out.get(), kResetBufferSize, &code) !=
        XMLHTTP_OK) {
        return 1;
    }
    if (code != 0) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: session check failed, rc 0x%x\n", TRACE_FILE, __LINE__,
                        code);
        // An earlier failure: never the Kiv's code, which could read as
        // "not mine" and send the reset again as text.
        return 1;
    }
    // A failed exchange closes the connection; one that fails before the
    // request could go out leaves it as it was.
    const bool connected = (*context)->ssl != nullptr;
    code = 1;
    if (int rc = xmlHttpSendCommand(*context, "korvex sslresetcfg", out.get(), kResetBufferSize, &code);
        rc != XMLHTTP_OK) {
        // Only a connection that went away without an answer is the restart;
        // an answer of any kind (an HTTP status, the firmware's code, a reply
        // that cannot be read) is the Kiv refusing or failing the request.
        const XmlHttpFailure failure = (*context)->failure;
        const bool dropped = failure == XMLHTTP_FAIL_CLOSED || failure == XMLHTTP_FAIL_TIMED_OUT ||
                             failure == XMLHTTP_FAIL_SHORT_REPLY;
        if (dropped && connected && (*context)->ssl == nullptr) {
            KorvexPrint("%s", kRegenerated);
            return 2;
        }
        if (failure == XMLHTTP_FAIL_REFUSED) RemoteKorvexReportCode(out.get(), (*context)->failureDetail);
        else if (failure != XMLHTTP_FAIL_NOT_SENT) RemoteKorvexReportExchange(**context, rc);
        return 1;
    }
    if (code != 0) {
        RemoteKorvexReportCode(out.get(), code);
        return 1;
    }
    KorvexPrint("%s", kRegenerated);
    return 0;
}
