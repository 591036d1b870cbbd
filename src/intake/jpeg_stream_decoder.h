// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "conversion/result.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class QIODevice;

namespace intake {

class StreamingResampler;
struct ExifOrientation;

// Decodes a JPEG at full size with libjpeg, a band of rows at a time, reading the file
// as it goes, and hands the rows to a StreamingResampler: a baseline photo of any size
// needs neither a buffer of its own size nor the whole file in memory. Rows and columns
// the resampler does not need are skipped where libjpeg allows it. Greyscale, YCbCr,
// RGB and CMYK/YCCK files are read; CMYK is taken as Adobe writes it (inverted).
// The orientation tag of an Exif block is read (exifOrientation()) but not applied:
// rows come as stored.
//
// A file whose data is cut short or damaged (libjpeg's premature-end and corrupt-data
// warnings) fails like one libjpeg cannot read at all, with "JPEG error #<libjpeg
// message code> (<libjpeg's text>)". libjpeg's other warnings (stray bytes between
// markers, an unknown JFIF revision) are kept in warnings(). A progressive file may
// have at most kMostScans scans, and its whole-picture buffer must fit the memory
// budget of decode_limits.h.
class JpegStreamDecoder {
public:
    // Rows come as blue, green, red; without a filler byte the resampler sums a
    // quarter less.
    static constexpr int kBytesPerPixel = 3;
    // Real progressive files have about ten scans; a file with thousands of tiny ones
    // would keep the decoder busy for minutes.
    static constexpr int kMostScans = 100;

    // `device` (open, `fileBytes` long) must stay open while the decoder lives. A set
    // `stop` ends the decode within a band of rows, with kLoadStopped.
    JpegStreamDecoder(QIODevice &device, std::int64_t fileBytes, const std::atomic<bool> *stop = nullptr);
    ~JpegStreamDecoder();
    JpegStreamDecoder(const JpegStreamDecoder &) = delete;
    JpegStreamDecoder &operator=(const JpegStreamDecoder &) = delete;

    // Reads the headers; width() and height() are known after it succeeds.
    [[nodiscard]] conversion::Status readHeader();
    int width() const;
    int height() const;
    // From the file's first Exif block; 1 when there is none or it is damaged.
    ExifOrientation exifOrientation() const;

    // Decodes the rows the resampler needs into it. Call once, after readHeader(). With
    // `overlap`, libjpeg decodes on a second thread while the calling thread resamples;
    // the canvas comes out the same.
    [[nodiscard]] conversion::Status decodeInto(StreamingResampler &resampler, bool overlap = false);

    const std::vector<std::string> &warnings() const;

    struct State;

private:
    std::unique_ptr<State> m_state;
};

} // namespace intake
