// One request answered by a Vantor stand-in: the fault rules of the state
// directory speak first (kivctl fault add OP KIND).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "faults.hpp"

namespace vantorsim {

// The status a fault rule gives this call of op (status=HEX its value,
// timeout 3, any other kind 11), using up one count of the rule; none when
// no rule applies. The caller holds kivsim::StateLock.
std::optional<int32_t> TakeFaultStatus(std::string_view op, const kivsim::kiv::Args& args);

}  // namespace vantorsim
