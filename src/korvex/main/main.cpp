#include "korvex.h"
#include "korvex_main.h"
#include "remote.h"
#include "strlib.h"
#include "tracelog.h"
#include "version.h"

int KorvexExitStatus(int status)
{
    return (status != 0 && (status & 0xFF) == 0) ? 1 : (status & 0xFF);
}

int main(int argc, char** argv)
{
    KorvexOsInit();
    if (argc == 2 && StrEqual(argv[1], "version")) {
        KorvexShowVersionInfo();
        KorvexOsUninit();
        return 0;
    }
    TraceLogSetLevel(0);
    int status = RemoteKorvexMain(argc, argv);
    // Only a line without -r runs locally: a legacy or remote result of 20
    // is the Kiv's answer, not "not remote".
    if (status == REMOTE_KORVEX_NOT_REMOTE && !remoteKorvexOptionFound) status = LocalKorvexMain(argc, argv);
    KorvexOsUninit();
    return KorvexExitStatus(status);
}
