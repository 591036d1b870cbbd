// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The two builds of RiemersmaDither's inner loops, for tests that hold each of them
// to the plain version. RiemersmaDither picks the fused one where the processor has
// a fused multiply-add; both give the same pixels.

#include "pixel_view.h"
#include "riemersma_dither.h"

// x86-64 with GCC or Clang: the fused build is compiled for AVX2 + FMA and chosen at
// run time. Where the compiler targets a fused multiply-add anyway (AArch64, or
// x86-64 built with -mfma) it is always taken.
#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#define PALIMAR_RIEMERSMA_FUSED 1
#if defined(__FMA__)
#define PALIMAR_RIEMERSMA_FUSED_TARGET
#else
#define PALIMAR_RIEMERSMA_FUSED_TARGET __attribute__((target("avx2,fma")))
#endif
#elif defined(__ARM_FEATURE_FMA) || defined(__FMA__)
#define PALIMAR_RIEMERSMA_FUSED 1
#define PALIMAR_RIEMERSMA_FUSED_TARGET
#else
#define PALIMAR_RIEMERSMA_FUSED 0
#endif

namespace colour::detail {

// Sums in double, rounded to float.
void riemersmaDitherPortable(PixelView picture, bool blackAndWhite);
void riemersmaRowsPortable(PixelView picture, bool blackAndWhite, RiemersmaErrorRows &errors, int firstRow,
                           int endRow);

#if PALIMAR_RIEMERSMA_FUSED
// Float fused multiply-adds; only to be called when riemersmaFusedAvailable().
void riemersmaDitherFused(PixelView picture, bool blackAndWhite);
void riemersmaRowsFused(PixelView picture, bool blackAndWhite, RiemersmaErrorRows &errors, int firstRow,
                        int endRow);
bool riemersmaFusedAvailable();
#endif

} // namespace colour::detail
