// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/heif_decoder.h"

#include "intake/decode_limits.h"
#include "intake/panel_picture.h"
#include "intake/streaming_resampler.h"

#include <QByteArray>
#include <QIODevice>

#include <libheif/heif.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>

namespace intake {

namespace {

constexpr int kBytesPerPixel = HeifDecoder::kBytesPerPixel;

conversion::Error notValid(const heif_error &error)
{
    const std::string said = error.message ? error.message : "";
    return conversion::Error{said.empty() ? std::string("HEIF image is not valid")
                                          : "HEIF image is not valid (" + said + ")"};
}

struct ContextFree {
    void operator()(heif_context *context) const { heif_context_free(context); }
};
struct HandleRelease {
    void operator()(heif_image_handle *handle) const { heif_image_handle_release(handle); }
};
struct ImageRelease {
    void operator()(heif_image *image) const { heif_image_release(image); }
};

} // namespace

struct HeifDecoder::State {
    QIODevice &device;
    std::int64_t fileBytes = 0;
    const std::atomic<bool> *stop = nullptr;
    QByteArray bytes; // libheif reads from memory and keeps pointing into it
    std::unique_ptr<heif_context, ContextFree> context;
    std::unique_ptr<heif_image_handle, HandleRelease> handle;
    std::vector<std::string> warnings;

    bool stopped() const { return stop && stop->load(std::memory_order_relaxed); }
};

HeifDecoder::HeifDecoder(QIODevice &device, std::int64_t fileBytes, const std::atomic<bool> *stop)
    : m_state(std::make_unique<State>(State{device, fileBytes, stop, {}, {}, {}, {}}))
{
}

HeifDecoder::~HeifDecoder() = default;

conversion::Status HeifDecoder::readHeader()
{
    State &s = *m_state;
    s.bytes = s.device.readAll();
    if (s.stopped())
        return conversion::Error{kLoadStopped};
    s.context.reset(heif_context_alloc());
    const heif_error read =
        heif_context_read_from_memory_without_copy(s.context.get(), s.bytes.constData(), size_t(s.bytes.size()), nullptr);
    if (read.code != heif_error_Ok)
        return notValid(read);
    heif_image_handle *handle = nullptr;
    const heif_error primary = heif_context_get_primary_image_handle(s.context.get(), &handle);
    if (primary.code != heif_error_Ok)
        return notValid(primary);
    s.handle.reset(handle);
    // Decoded at three bytes a pixel, with libheif's own planes beside them.
    return checkFullDecode(width(), height(), 2 * kBytesPerPixel, s.fileBytes);
}

int HeifDecoder::width() const
{
    return m_state->handle ? heif_image_handle_get_width(m_state->handle.get()) : 0;
}

int HeifDecoder::height() const
{
    return m_state->handle ? heif_image_handle_get_height(m_state->handle.get()) : 0;
}

const std::vector<std::string> &HeifDecoder::warnings() const
{
    return m_state->warnings;
}

conversion::Status HeifDecoder::decodeInto(StreamingResampler &resampler)
{
    State &s = *m_state;
    heif_image *decoded = nullptr;
    const heif_error error =
        heif_decode_image(s.handle.get(), &decoded, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr);
    std::unique_ptr<heif_image, ImageRelease> image(decoded);
    if (error.code != heif_error_Ok)
        return notValid(error);
    if (s.stopped())
        return conversion::Error{kLoadStopped};
    int stride = 0;
    const std::uint8_t *plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    if (!plane || heif_image_get_width(image.get(), heif_channel_interleaved) != width()
        || heif_image_get_height(image.get(), heif_channel_interleaved) != height())
        return conversion::Error{"HEIF image is not valid (no picture of the size its header gives)"};
    const int first = resampler.firstNeededColumn();
    const int end = resampler.endNeededColumn();
    std::vector<std::uint8_t> row(std::size_t(std::max(end - first, 0)) * kBytesPerPixel);
    for (int y = resampler.firstNeededRow(); y < resampler.endNeededRow(); ++y) {
        const std::uint8_t *rgb = plane + std::ptrdiff_t(stride) * y + std::ptrdiff_t(first) * 3;
        std::uint8_t *bgr = row.data();
        for (int x = first; x < end; ++x, rgb += 3, bgr += kBytesPerPixel) {
            bgr[0] = rgb[2];
            bgr[1] = rgb[1];
            bgr[2] = rgb[0];
        }
        resampler.addRow(y, row.data(), first);
    }
    return conversion::success();
}

} // namespace intake
