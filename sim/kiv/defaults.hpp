// The state of a freshly installed simulated Kiv, per area.
#pragma once

#include "kivmodel.hpp"

namespace kivsim::kiv {

void FillDefaults(AreaId id, Area& area);

// Channels of the default Kiv: LAN on 1, serial on 2.
constexpr unsigned kDefaultLanChannel = 1;
constexpr unsigned kDefaultSerialChannel = 2;
constexpr unsigned kUserSlots = 16;
constexpr unsigned kPefFilters = 40;
constexpr unsigned kPefPolicies = 20;
constexpr unsigned kLanDestinations = 4;

}  // namespace kivsim::kiv
