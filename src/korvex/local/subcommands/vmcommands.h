// The virtual-media and console handlers and help printers that no command
// row reaches (vmimage, the local and POST virtual-KVM switches), declared
// for their callers' tests, and what the virtual-media subcommands share.
#pragma once

#include "korvex.h"

int KorvexVmimage(KorvexExecutionContext* context, int argc, char** argv);
int KorvexVmimageHelp(KorvexExecutionContext* context);
int KivLocalConRedirDisable(KorvexExecutionContext* context, int argc, char** argv);
int KivPostConRedirDisable(KorvexExecutionContext* context, int argc, char** argv);
int KorvexVkvmConRePostDisHelp(KorvexExecutionContext* context);
int KorvexLocalConRedirDisableHelp(KorvexExecutionContext* context);

inline constexpr const char* KORVEX_VIRTMED_CLASS = "OEM_QARN_VirtualMedia";
inline constexpr const char* KORVEX_CONSRED_CLASS = "OEM_QARN_ConsoleRedirection";
