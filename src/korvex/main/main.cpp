#include "korvex.h"
#include "korvex_main.h"
#include "remote.h"
#include "secretargs.h"
#include "stdwrite.h"
#include "strlib.h"
#include "tracelog.h"
#include "version.h"

int KorvexExitStatus(int status)
{
    return (status != 0 && (status & 0xFF) == 0) ? 1 : (status & 0xFF);
}

int KorvexOutputStatus(int status)
{
    const int code = KorvexExitStatus(status);
    return (code == 0 && OSStdOutputLost()) ? 1 : code;
}

int main(int argc, char** argv)
{
    // Before anything else runs: no secret stays in the process list.
    KorvexHideSecretArguments(argc, argv);
    KorvexOsInit();
    if (argc == 2 && StrEqual(argv[1], "version")) {
        KorvexShowVersionInfo();
        KorvexOsUninit();
        return KorvexOutputStatus(0);
    }
    TraceLogSetLevel(0);
    // Only a command line without -r runs the local path: no status of a
    // remote or legacy run (the Kiv's return code included) can start it.
    bool runLocal = false;
    int status = RemoteKorvexMain(argc, argv, &runLocal);
    if (runLocal) status = LocalKorvexMain(argc, argv);
    KorvexOsUninit();
    return KorvexOutputStatus(status);
}
