// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The builds of mapPixelsToCodes for 4-byte pixels, for tests that hold each of them
// to NearestPanelColour. mapPixelsToCodes picks the AVX2 one where the processor has
// it; all give the same codes.

#include <cstdint>

// x86-64 with GCC or Clang: the AVX2 build is compiled for AVX2 alone and chosen at
// run time.
#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#define PALIMAR_MAPPING_AVX2 1
#else
#define PALIMAR_MAPPING_AVX2 0
#endif

namespace colour::detail {

void mapFourBytePixelsPortable(const std::uint8_t *pixels, int count, std::uint8_t *codes);

#if PALIMAR_MAPPING_AVX2
// Only to be called when mappingAvx2Available().
void mapFourBytePixelsAvx2(const std::uint8_t *pixels, int count, std::uint8_t *codes);
bool mappingAvx2Available();
#endif

} // namespace colour::detail
