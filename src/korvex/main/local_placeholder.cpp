// PLACEHOLDER until local mode is part of the build: LocalKorvexMain comes
// with the local dispatcher, which replaces this file.
#include "korvex_main.h"
#include "output.h"

int LocalKorvexMain(int /*argc*/, char** /*argv*/)
{
    KorvexError("local mode is not available in this build");
    return 1;
}
