// PLACEHOLDER until the legacy path is part of the build: its hand-off
// answers that no address is an older Kiv, so every -r command line stays on
// the remote path. The legacy path's own korvexxtGetInterface replaces this file.
#include "korvexxt.h"

namespace {

int PlaceholderGetTransportType(int /*argc*/, char** /*argv*/, unsigned* type)
{
    if (type) *type = KORVEXXT_TRANSPORT_NONE;
    return 2;
}

int PlaceholderExecute(int /*argc*/, char** /*argv*/) { return 2; }

const korvexxtInterface kPlaceholder{4, 0, 20, PlaceholderGetTransportType, PlaceholderExecute};

}  // namespace

const korvexxtInterface* korvexxtGetInterface(int signature)
{
    return signature == KORVEXXT_SIGNATURE ? &kPlaceholder : nullptr;
}
