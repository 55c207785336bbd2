/*
 * Prints the version text and the rights notice, either plain or framed by rules. The framed form
 * calls the plain one, so both show the same wording.
 */
#include "version.h"

#include "output.h"
#include "tracelog.h"

int KorvexShowVersionInfo()
{
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Software Version\n", TRACE_FILE, __LINE__);
    KorvexPrint("KORVEX version %s", KORVEX_VERSION_TEXT);
    KorvexPrint("Copyright (c) the korvex authors. All rights reserved.");
    KorvexPrint("Use of this software is subject to its license terms.");
    return 0;
}

void KorvexShowVersionBanner()
{
    KorvexPrint("%s", "");
    KorvexPrintRule('=');
    KorvexShowVersionInfo();
    KorvexPrintRule('=');
    KorvexPrint("%s", "");
}
