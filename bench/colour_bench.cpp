// SPDX-License-Identifier: GPL-3.0-or-later
// Speed of the colour routines on a frame-sized picture. The picture is synthesised
// (smooth gradients plus a fixed noise) so the benchmark needs no decoder and every
// run sees the same pixels; its error diffusion behaves like that of a photo.
#include "colour/floyd_steinberg.h"
#include "colour/ink_dither.h"
#include "colour/palette.h"
#include "colour/palette_paths.h"
#include "colour/riemersma_dither.h"
#include "colour/riemersma_paths.h"
#include "colour/rotate_quarter_turn.h"
#include "colour/threshold_dither.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// The fastest of the repetitions: on a shared machine the median carries other
// processes' load, the minimum is the routine's own cost.
double fastest(const std::vector<double> &times)
{
    return *std::min_element(times.begin(), times.end());
}

constexpr int kUprightWidth = 1200;
constexpr int kUprightHeight = 1600;

std::uint8_t toByte(double v) { return std::uint8_t(std::clamp(v, 0.0, 255.0)); }

colour::Image photoLikePicture(int width, int height)
{
    colour::Image image(width, height);
    std::uint64_t noise = 0x2545F4914F6CDD1DULL;
    for (int y = 0; y < height; ++y) {
        std::uint8_t *row = image.row(y);
        for (int x = 0; x < width; ++x) {
            noise ^= noise << 13;
            noise ^= noise >> 7;
            noise ^= noise << 17;
            const double grain = double(noise % 41) - 20.0;
            const double u = double(x) / width;
            const double v = double(y) / height;
            std::uint8_t *p = row + x * colour::Image::kBytesPerPixel;
            p[2] = toByte(255.0 * u + grain);
            p[1] = toByte(127.5 + 120.0 * std::sin(6.0 * v + 3.0 * u) + grain);
            p[0] = toByte(255.0 * (1.0 - v) * (0.5 + 0.5 * std::cos(9.0 * u)) + grain);
            p[3] = 0xFF;
        }
    }
    return image;
}

const colour::Image &picture()
{
    static const colour::Image image = photoLikePicture(kUprightWidth, kUprightHeight);
    return image;
}

void BM_MapPixelsToCodes(benchmark::State &state)
{
    const colour::Image &source = picture();
    const int count = source.width() * source.height();
    std::vector<std::uint8_t> codes(std::size_t(count), 0);
    for (auto _ : state) {
        colour::mapPixelsToCodes(source.data(), count, colour::Image::kBytesPerPixel,
                                 codes.data());
        benchmark::DoNotOptimize(codes.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MapPixelsToCodes)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);

// The build used where the processor has no AVX2.
void BM_MapPixelsToCodesPortable(benchmark::State &state)
{
    const colour::Image &source = picture();
    const int count = source.width() * source.height();
    std::vector<std::uint8_t> codes(std::size_t(count), 0);
    for (auto _ : state) {
        colour::detail::mapFourBytePixelsPortable(source.data(), count, codes.data());
        benchmark::DoNotOptimize(codes.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MapPixelsToCodesPortable)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);

void BM_NearestPanelColour(benchmark::State &state)
{
    const colour::Image &source = picture();
    const int count = source.width() * source.height();
    std::vector<std::uint8_t> codes(std::size_t(count), 0);
    for (auto _ : state) {
        const std::uint8_t *p = source.data();
        for (int i = 0; i < count; ++i, p += colour::Image::kBytesPerPixel)
            codes[std::size_t(i)] = std::uint8_t(colour::NearestPanelColour(p[2], p[1], p[0]));
        benchmark::DoNotOptimize(codes.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_NearestPanelColour)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);

// Runs `reduce` on a fresh copy of the picture each iteration; the copy is not timed.
template <typename Reduce>
void runOnCopies(benchmark::State &state, Reduce reduce)
{
    colour::Image work = picture();
    for (auto _ : state) {
        state.PauseTiming();
        work = picture();
        state.ResumeTiming();
        reduce(work.view());
        benchmark::ClobberMemory();
    }
}

void BM_FloydSteinbergDither(benchmark::State &state)
{
    const bool blackAndWhite = state.range(0) != 0;
    runOnCopies(state, [&](colour::PixelView view) {
        colour::FloydSteinbergDither(view, blackAndWhite);
    });
}
BENCHMARK(BM_FloydSteinbergDither)->ArgName("bw")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);

// The panel mode's colour stage with the measured inks: tone tables from the picture's
// percentiles, then diffusion onto the inks. Arg: the method (0 Floyd-Steinberg,
// 1 the twelve-neighbour table, 2 ordered). The ink lookup table is built before the
// timing starts, once per process as in the tool.
void BM_InkDither(benchmark::State &state)
{
    constexpr colour::InkMethod kMethods[] = {colour::InkMethod::FloydSteinberg, colour::InkMethod::TwelveNeighbour,
                                              colour::InkMethod::Ordered};
    colour::InkDitherSettings settings;
    settings.method = kMethods[state.range(0)];
    // Both lookups are built once per palette, not per picture.
    (void)colour::InkMatcher::shared(colour::measuredInks(), settings.inks, settings.distance);
    (void)colour::InkTargets::shared(colour::measuredInks(), settings.inks, settings.tone.balance);
    colour::ThresholdRandom random(1);
    runOnCopies(state, [&](colour::PixelView view) {
        colour::InkDither(view, colour::measuredInks(), settings, random);
    });
}
BENCHMARK(BM_InkDither)->ArgName("method")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);

// Building the panel mode's lookups, which each process does once per palette: the ink
// targets (arg 0: worked out, as for a palette file; 1: taken from the tables made at
// build time, as for the built-in palettes) and the nearest-ink table.
void BM_InkTargetsBuild(benchmark::State &state)
{
    const colour::InkPalette &inks = colour::measuredInks();
    const float balance = colour::ToneSettings{}.balance;
    const bool precomputed = state.range(0) != 0;
    for (auto _ : state) {
        if (precomputed) {
            for (const colour::PrecomputedInkTargets &p : colour::precomputedInkTargets())
                if (p.set == colour::InkSet::All && colour::sameInks(p.inks, inks.inks))
                    benchmark::DoNotOptimize(colour::InkTargets(p.nodes));
        } else {
            benchmark::DoNotOptimize(colour::InkTargets(inks, colour::InkSet::All, balance));
        }
    }
}
BENCHMARK(BM_InkTargetsBuild)->ArgName("precomputed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);

// Arg 0: worked out; 1: decoded from the table made at build time.
void BM_InkMatcherBuild(benchmark::State &state)
{
    const colour::InkPalette &inks = colour::measuredInks();
    const bool precomputed = state.range(0) != 0;
    for (auto _ : state) {
        if (precomputed) {
            for (const colour::PrecomputedInkMatcher &p : colour::precomputedInkMatchers())
                if (p.set == colour::InkSet::All && colour::sameInks(p.inks, inks.inks))
                    benchmark::DoNotOptimize(colour::InkMatcher(inks, p.set, p.runs));
        } else {
            benchmark::DoNotOptimize(colour::InkMatcher(inks, colour::InkSet::All, colour::InkDistance::Oklab));
        }
    }
}
BENCHMARK(BM_InkMatcherBuild)->ArgName("precomputed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);

void BM_RiemersmaDither(benchmark::State &state)
{
    const bool blackAndWhite = state.range(0) != 0;
    runOnCopies(state,
                [&](colour::PixelView view) { colour::RiemersmaDither(view, blackAndWhite); });
}
BENCHMARK(BM_RiemersmaDither)->ArgName("bw")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);

// The build used where the processor has no fused multiply-add.
void BM_RiemersmaDitherPortable(benchmark::State &state)
{
    runOnCopies(state, [&](colour::PixelView view) {
        colour::detail::riemersmaDitherPortable(view, false);
    });
}
BENCHMARK(BM_RiemersmaDitherPortable)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);

void BM_ThresholdDither(benchmark::State &state)
{
    const int mode = int(state.range(0));
    colour::ThresholdRandom random(42);
    runOnCopies(state,
                [&](colour::PixelView view) { colour::ThresholdDither(view, mode, random); });
}
BENCHMARK(BM_ThresholdDither)->ArgName("mode")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);

void BM_RotateQuarterTurn(benchmark::State &state)
{
    // A landscape canvas turned upright, into a target reused from the last frame.
    static colour::Image landscape = photoLikePicture(kUprightHeight, kUprightWidth);
    colour::Image upright;
    for (auto _ : state) {
        colour::RotateQuarterTurn(landscape.view(), upright);
        benchmark::DoNotOptimize(upright.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RotateQuarterTurn)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);

} // namespace

BENCHMARK_MAIN();
