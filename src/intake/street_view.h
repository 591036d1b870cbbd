// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace intake {

// The page that shows a random street-level panorama on each load (`vistrel1Click`);
// the window keeps the address as a setting with this default.
inline constexpr const char *kDefaultStreetViewAddress = "https://randomstreetview.com/";
// The caption of the street-view menu item.
inline constexpr const char *kStreetViewSiteName = "randomstreetview.com";

} // namespace intake
