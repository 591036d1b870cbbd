// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/heif_decoder.h"

#include "intake/decode_limits.h"
#include "intake/panel_picture.h"
#include "intake/streaming_resampler.h"

#include <QByteArray>
#include <QIODevice>

#include <libheif/heif.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>

namespace intake {

namespace {

// Taken from the class so that the rows built here always match what the class declares.
constexpr int kBytesPerPixel = HeifDecoder::kBytesPerPixel;

// libheif brings its codecs (x265, aom, dav1d, libde265) with it, and loading them
// with their start-up work costs every run of the program several milliseconds: it is
// loaded with the first HEIF picture instead, and stays loaded.
struct Libheif {
    // Each libheif function this file calls gets one pointer, filled at run time and typed exactly
    // as heif.h declares the function, so calls are checked as if linked directly.
    decltype(&heif_context_alloc) contextAlloc = nullptr;
    decltype(&heif_context_free) contextFree = nullptr;
    decltype(&heif_context_read_from_memory_without_copy) readFromMemory = nullptr;
    decltype(&heif_context_get_primary_image_handle) primaryImageHandle = nullptr;
    decltype(&heif_image_handle_get_width) handleWidth = nullptr;
    decltype(&heif_image_handle_get_height) handleHeight = nullptr;
    decltype(&heif_image_handle_release) handleRelease = nullptr;
    decltype(&heif_decode_image) decodeImage = nullptr;
    decltype(&heif_image_get_plane_readonly) planeReadonly = nullptr;
    decltype(&heif_image_get_width) imageWidth = nullptr;
    decltype(&heif_image_get_height) imageHeight = nullptr;
    decltype(&heif_image_release) imageRelease = nullptr;
    std::string failure; // why it could not be loaded; empty when it was
};

// Looks `name` up in the loaded library and stores it in `slot`; false when the symbol is absent,
// leaving `slot` null.
template <typename Function>
bool bind(void *library, const char *name, Function &slot)
{
    // POSIX guarantees that a function's address from dlsym converts to a function
    // pointer.
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
    slot = reinterpret_cast<Function>(dlsym(library, name));
    return slot != nullptr;
}

Libheif loadLibheif()
{
    Libheif heif;
    // RTLD_NOW resolves every symbol at once, so a broken library fails here rather than at a
    // later call; RTLD_LOCAL keeps its symbols out of the global namespace.
    void *library = dlopen(PALIMAR_LIBHEIF_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char *reason = dlerror();
        // dlerror may return null, and a fixed message is used then; the concatenation needs
        // PALIMAR_LIBHEIF_SONAME to be a string literal.
        heif.failure = reason ? reason : PALIMAR_LIBHEIF_SONAME " did not load";
        return heif;
    }
    // The && chain stops at the first missing symbol, leaving that pointer and all after it null;
    // readHeader refuses to go on while failure is set.
    const bool all = bind(library, "heif_context_alloc", heif.contextAlloc)
                     && bind(library, "heif_context_free", heif.contextFree)
                     && bind(library, "heif_context_read_from_memory_without_copy", heif.readFromMemory)
                     && bind(library, "heif_context_get_primary_image_handle", heif.primaryImageHandle)
                     && bind(library, "heif_image_handle_get_width", heif.handleWidth)
                     && bind(library, "heif_image_handle_get_height", heif.handleHeight)
                     && bind(library, "heif_image_handle_release", heif.handleRelease)
                     && bind(library, "heif_decode_image", heif.decodeImage)
                     && bind(library, "heif_image_get_plane_readonly", heif.planeReadonly)
                     && bind(library, "heif_image_get_width", heif.imageWidth)
                     && bind(library, "heif_image_get_height", heif.imageHeight)
                     && bind(library, "heif_image_release", heif.imageRelease);
    if (!all)
        heif.failure = PALIMAR_LIBHEIF_SONAME " lacks a function this program uses";
    return heif;
}

// Loaded once, by whichever thread asks first.
const Libheif &libheif()
{
    // A function-local static is initialised once even when threads race, and a failed load is
    // kept as well, so it is never retried.
    static const Libheif heif = loadLibheif();
    return heif;
}

conversion::Error notValid(const heif_error &error)
{
    // libheif's message may be null or empty; either way only the generic text is returned.
    const std::string said = error.message ? error.message : "";
    return conversion::Error{said.empty() ? std::string("HEIF image is not valid")
                                          : "HEIF image is not valid (" + said + ")"};
}

// Deleters for the owners below; they call into the loaded library, which must be loaded by the
// time libheif has made an object for them.
struct ContextFree {
    void operator()(heif_context *context) const { libheif().contextFree(context); }
};
struct HandleRelease {
    void operator()(heif_image_handle *handle) const { libheif().handleRelease(handle); }
};
struct ImageRelease {
    void operator()(heif_image *image) const { libheif().imageRelease(image); }
};

} // namespace

// Everything the decoder keeps between readHeader and decodeInto.
struct HeifDecoder::State {
    QIODevice &device;
    std::int64_t fileBytes = 0;
    const std::atomic<bool> *stop = nullptr;
    QByteArray bytes; // libheif reads from memory and keeps pointing into it
    // Members are destroyed in reverse order, so the handle goes before the context and the
    // context before `bytes`, which it points into; keep this order.
    std::unique_ptr<heif_context, ContextFree> context;
    std::unique_ptr<heif_image_handle, HandleRelease> handle;
    std::vector<std::string> warnings;

    // A null `stop` means the load cannot be stopped.
    bool stopped() const { return stop && stop->load(std::memory_order_relaxed); }
};

// The device is held by reference and must outlive the decoder; nothing is read until readHeader.
HeifDecoder::HeifDecoder(QIODevice &device, std::int64_t fileBytes, const std::atomic<bool> *stop)
    : m_state(std::make_unique<State>(State{device, fileBytes, stop, {}, {}, {}, {}}))
{
}

HeifDecoder::~HeifDecoder() = default;

conversion::Status HeifDecoder::readHeader()
{
    State &s = *m_state;
    // The whole file goes into memory first; a stop request is only seen once the read ends.
    s.bytes = s.device.readAll();
    if (s.stopped())
        return conversion::Error{kLoadStopped};
    const Libheif &heif = libheif();
    if (!heif.failure.empty())
        return conversion::Error{"HEIF pictures cannot be read: " + heif.failure};
    // The context is owned before the read, so every early return below frees it.
    s.context.reset(heif.contextAlloc());
    // The without-copy read keeps pointing into s.bytes, which must not change while the context
    // lives.
    const heif_error read =
        heif.readFromMemory(s.context.get(), s.bytes.constData(), size_t(s.bytes.size()), nullptr);
    if (read.code != heif_error_Ok)
        return notValid(read);
    heif_image_handle *handle = nullptr;
    const heif_error primary = heif.primaryImageHandle(s.context.get(), &handle);
    if (primary.code != heif_error_Ok)
        return notValid(primary);
    // Taken into ownership only after success; width() and height() read 0 until then.
    s.handle.reset(handle);
    // Decoded at three bytes a pixel, with libheif's own planes beside them.
    return checkFullDecode(width(), height(), 2 * kBytesPerPixel, s.fileBytes);
}

int HeifDecoder::width() const
{
    // 0 until readHeader holds a primary image handle.
    return m_state->handle ? libheif().handleWidth(m_state->handle.get()) : 0;
}

int HeifDecoder::height() const
{
    return m_state->handle ? libheif().handleHeight(m_state->handle.get()) : 0;
}

const std::vector<std::string> &HeifDecoder::warnings() const
{
    return m_state->warnings;
}

conversion::Status HeifDecoder::decodeInto(StreamingResampler &resampler)
{
    State &s = *m_state;
    const Libheif &heif = libheif();
    heif_image *decoded = nullptr;
    // Asks libheif for interleaved 8-bit RGB, three bytes a pixel, whatever the file stores.
    const heif_error error =
        heif.decodeImage(s.handle.get(), &decoded, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr);
    // Owned before the error check, so an image returned along with an error is still released.
    std::unique_ptr<heif_image, ImageRelease> image(decoded);
    if (error.code != heif_error_Ok)
        return notValid(error);
    // The decode itself runs to its end; the stop flag is checked once it returns.
    if (s.stopped())
        return conversion::Error{kLoadStopped};
    int stride = 0;
    const std::uint8_t *plane = heif.planeReadonly(image.get(), heif_channel_interleaved, &stride);
    // The loops below index the plane by the resampler's rows and columns, so the decoded size
    // must match the header's.
    if (!plane || heif.imageWidth(image.get(), heif_channel_interleaved) != width()
        || heif.imageHeight(image.get(), heif_channel_interleaved) != height())
        return conversion::Error{"HEIF image is not valid (no picture of the size its header gives)"};
    // Only the columns and rows the resampler needs are converted: a range of columns 100 to 400
    // turns 300 pixels in each row.
    const int first = resampler.firstNeededColumn();
    const int end = resampler.endNeededColumn();
    // One row buffer is reused for every row; an empty or reversed column range gives an empty
    // buffer, not a negative size.
    std::vector<std::uint8_t> row(std::size_t(std::max(end - first, 0)) * kBytesPerPixel);
    for (int y = resampler.firstNeededRow(); y < resampler.endNeededRow(); ++y) {
        // `stride` is libheif's bytes per plane row, which may exceed three times the width, so
        // rows are stepped by it and columns by 3 bytes each.
        const std::uint8_t *rgb = plane + std::ptrdiff_t(stride) * y + std::ptrdiff_t(first) * 3;
        std::uint8_t *bgr = row.data();
        // Source pixels come red, green, blue and are written blue, green, red.
        for (int x = first; x < end; ++x, rgb += 3, bgr += kBytesPerPixel) {
            bgr[0] = rgb[2];
            bgr[1] = rgb[1];
            bgr[2] = rgb[0];
        }
        // Each row is handed over as soon as it is converted, with its row number and first
        // column.
        resampler.addRow(y, row.data(), first);
    }
    return conversion::success();
}

} // namespace intake
