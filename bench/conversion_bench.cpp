// SPDX-License-Identifier: GPL-3.0-or-later
// The fitted canvas to the frame buffer `Data`, as one conversion runs it: no
// reduction, Floyd-Steinberg, the serpentine kernel (the default), and with the
// listing text on. Each iteration hands the pipeline a fresh copy of the canvas, as a
// run gets a fresh one from LoadPanelPicture; making the copy is not timed.
#include "colour/threshold_dither.h"
#include "conversion/pipeline.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// A photo-like 1600 x 1200 canvas: smooth gradients with some fine texture, so the
// mapping and the diffusion see every kind of colour and no long flat runs.
const colour::Image &photoLikeCanvas()
{
    static const colour::Image canvas = [] {
        colour::Image image(1600, 1200);
        for (int y = 0; y < image.height(); ++y) {
            std::uint8_t *row = image.row(y);
            for (int x = 0; x < image.width(); ++x) {
                const double wave = std::sin(x * 0.013) * std::cos(y * 0.021);
                const int grain = int((unsigned(x * 2654435761u) ^ unsigned(y * 40503u)) >> 27) - 16;
                std::uint8_t *pixel = row + x * 4;
                pixel[0] = std::uint8_t(std::clamp(int(128 + 110 * wave) + grain, 0, 255));
                pixel[1] = std::uint8_t(std::clamp(y * 255 / 1199 + grain, 0, 255));
                pixel[2] = std::uint8_t(std::clamp(x * 255 / 1599 - grain, 0, 255));
                pixel[3] = 0xFF;
            }
        }
        return image;
    }();
    return canvas;
}

class QuietObserver : public conversion::ConversionObserver {};

void convertFittedCanvas(benchmark::State &state, conversion::Reductions reductions, bool listing)
{
    const conversion::ConversionOptions options{reductions, false, listing, {}};
    conversion::FrameBuffer data;
    QuietObserver observer;
    colour::ThresholdRandom random(1);
    for (auto _ : state) {
        state.PauseTiming();
        colour::Image canvas = photoLikeCanvas();
        state.ResumeTiming();
        conversion::ConversionResult result = conversion::convertCanvas(
            std::move(canvas), conversion::Entry::Named, options, data, observer, random);
        benchmark::DoNotOptimize(result.upright.data());
        benchmark::DoNotOptimize(data.data());
    }
}

void BM_CanvasToData_None(benchmark::State &state)
{
    convertFittedCanvas(state, {false, false, false, false}, false);
}
void BM_CanvasToData_FloydSteinberg(benchmark::State &state)
{
    convertFittedCanvas(state, {true, false, false, false}, false);
}
void BM_CanvasToData_Riemersma(benchmark::State &state)
{
    convertFittedCanvas(state, {false, true, false, false}, false);
}
void BM_CanvasToData_RiemersmaWithListing(benchmark::State &state)
{
    convertFittedCanvas(state, {false, true, false, false}, true);
}

BENCHMARK(BM_CanvasToData_None)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CanvasToData_FloydSteinberg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CanvasToData_Riemersma)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CanvasToData_RiemersmaWithListing)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
