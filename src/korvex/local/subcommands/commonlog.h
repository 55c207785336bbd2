// The handler and help printer that getsel, gettracelog and getkivlog share;
// the log is named "SEL", "TRACELOG" or "KIVLOG".
#pragma once

#include "korvex.h"

int KorvexGetlog(KorvexExecutionContext* context, int argc, char** argv, const char* log);
int KorvexGetlogHelp(KorvexExecutionContext* context, const char* name, const char* description);
