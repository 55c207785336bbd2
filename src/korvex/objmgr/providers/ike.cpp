// OEM_QARN_Ike: the IKE policy entries 1 to 4.
#include "keyed.h"
#include "oem_catalogue.h"

namespace {
// Binds the shared keyed operations to the IKE table, with IKeyExchangeId as the key and 4 as the
// highest index.
const ProviderPropertyEntry* Table() { return oemIkePropertyTable; }
}  // namespace

const MeKeyedMember meIkeMember = {"ike", "IKeyExchangeId", 4,
    "DEBUG: %s [%d]: Invalid InstanceID specifiedin Object Path: %s\n", Table};

ME_KEYED_DEFINE_READERS(MeIke, meIkeMember)
ME_KEYED_DEFINE_WRITERS(MeIke, meIkeMember)
