// SPDX-License-Identifier: GPL-3.0-or-later
// Speed of loading and fitting real photos (the folder PALIMAR_BENCH_PICTURES, or the
// environment variable of that name), and of the resampler alone on a camera-sized
// picture. A photo that is not there is reported as skipped.
#include "intake/exif_orientation.h"
#include "intake/panel_picture.h"
#include "intake/streaming_resampler.h"

#include <QDir>
#include <QFileInfo>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

QString picturePath(const char *name)
{
    const QString folder = qEnvironmentVariableIsEmpty("PALIMAR_BENCH_PICTURES")
                               ? QStringLiteral(PALIMAR_BENCH_PICTURES)
                               : qEnvironmentVariable("PALIMAR_BENCH_PICTURES");
    return QDir(folder).filePath(QString::fromLatin1(name));
}

void BM_LoadPanelPicture(benchmark::State &state, const char *name, bool crop, bool overlap = true)
{
    const QString path = picturePath(name);
    if (!QFileInfo::exists(path)) {
        state.SkipWithError(qPrintable("missing " + path));
        return;
    }
    for (auto _ : state) {
        intake::LoadControl control;
        control.overlapDecoding = overlap;
        auto canvas = intake::LoadPanelPicture(path, crop, colour::Rgb{255, 255, 255}, control);
        if (!canvas) {
            state.SkipWithError(canvas.error().message.c_str());
            return;
        }
        benchmark::DoNotOptimize(canvas->data());
    }
}

BENCHMARK_CAPTURE(BM_LoadPanelPicture, jpeg_6000x4000_crop, "photo-6000x4000.jpg", true)
    ->Unit(benchmark::kMillisecond)->UseRealTime();
// The same on one thread: decoding and resampling one after the other.
BENCHMARK_CAPTURE(BM_LoadPanelPicture, jpeg_6000x4000_crop_one_thread, "photo-6000x4000.jpg", true, false)
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_LoadPanelPicture, jpeg_6000x4000_fit, "photo-6000x4000.jpg", false)
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_LoadPanelPicture, jpeg_4000x6000_crop, "portrait-4000x6000.jpg", true)
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_LoadPanelPicture, png_1920x1080_crop, "photo-1920x1080.png", true)
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_LoadPanelPicture, png_1600x1200_exact, "exact-1600x1200.png", true)
    ->Unit(benchmark::kMillisecond)->UseRealTime();

// The resampling share of a 24-megapixel load: 6000 x 4000 rows of varied bytes
// reduced and cut onto the landscape canvas.
void BM_StreamingResampler6000x4000(benchmark::State &state)
{
    constexpr int kWidth = 6000, kHeight = 4000;
    std::vector<std::uint8_t> row(std::size_t(kWidth) * 4);
    for (std::size_t i = 0; i < row.size(); ++i)
        row[i] = std::uint8_t(i * 37 % 251);
    const intake::Placement placement = intake::placeOnCanvas(kWidth, kHeight, true);
    colour::Image canvas(placement.canvasWidth, placement.canvasHeight);
    for (auto _ : state) {
        intake::StreamingResampler resampler(kWidth, kHeight, placement, canvas);
        for (int y = 0; y < kHeight; ++y)
            resampler.addRow(y, row.data());
        benchmark::DoNotOptimize(canvas.data());
    }
}
BENCHMARK(BM_StreamingResampler6000x4000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Turning a fitted canvas upright, the only cost a phone photo's Exif orientation adds.
void BM_ApplyOrientation(benchmark::State &state)
{
    colour::Image canvas(intake::kLandscapeWidth, intake::kLandscapeHeight);
    const intake::ExifOrientation orientation{int(state.range(0))};
    for (auto _ : state)
        benchmark::DoNotOptimize(intake::applyOrientation(canvas, orientation));
}
BENCHMARK(BM_ApplyOrientation)->Arg(3)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
