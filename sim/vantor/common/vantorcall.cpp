/*
 * Looks for a fault rule inside a short transaction, then turns the rule it found into the status
 * number the caller reports.
 */
#include "vantorcall.hpp"

namespace vantorsim {

std::optional<int32_t> TakeFaultStatus(std::string_view op, const kivsim::kiv::Args& args) {
    std::optional<kivsim::kiv::Fault> fault;
    {
        kivsim::kiv::Txn txn;
        fault = kivsim::kiv::TakeFault(txn, op, args);
    }
    if (!fault) return std::nullopt;
    if (fault->kind == "status") return static_cast<int32_t>(fault->value);
    return fault->kind == "timeout" ? 3 : 11;
}

}  // namespace vantorsim
