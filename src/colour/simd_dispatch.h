// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// PALIMAR_VECTOR_CLONES marks a hot loop that GCC compiles twice on x86-64, for AVX2
// and for the baseline (SSE2), picking one at load time. Elsewhere (ARM, Clang,
// MSVC) it expands to nothing and the loop is compiled once for the target.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__)
#define PALIMAR_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define PALIMAR_VECTOR_CLONES
#endif
