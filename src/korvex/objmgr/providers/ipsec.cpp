// OEM_QARN_IPSec: the IPsec policy entries 1 to 16.
#include "keyed.h"
#include "oem_catalogue.h"

namespace {
// Binds the shared keyed operations to the IPsec table, with IPSecurityId as the key and 16 as the
// highest index.
const ProviderPropertyEntry* Table() { return oemIpSecPropertyTable; }
}  // namespace

const MeKeyedMember meIpSecMember = {"ipsec", "IPSecurityId", 16,
    "DEBUG: %s [%d]: Invalid InstanceID specifiedin Object Path: %s\n", Table};

ME_KEYED_DEFINE_READERS(MeIpSec, meIpSecMember)
ME_KEYED_DEFINE_WRITERS(MeIpSec, meIpSecMember)
