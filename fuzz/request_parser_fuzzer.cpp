// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the emulator's request reader, once whole and once in
// small pieces as a slow client sends them: both must read the same request, or fail
// with the same status. A complete request is then answered as the emulator would.
#include "http_request_parser.h"
#include "panel_emulator.h"

#include <cstdint>
#include <cstdlib>

namespace {

using panel::HttpRequestParser;

// A small body limit, so that inputs of a few KiB reach the "too large" path too.
constexpr qsizetype kMaxBodyBytes = 2048;
// Odd, so that the blank line ending the head falls across pieces at every offset.
constexpr qsizetype kPieceBytes = 7;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    HttpRequestParser whole(kMaxBodyBytes);
    whole.feed(bytes);
    HttpRequestParser pieces(kMaxBodyBytes);
    for (qsizetype at = 0; at < bytes.size() && pieces.state() == HttpRequestParser::State::NeedMore;
         at += kPieceBytes)
        pieces.feed(bytes.sliced(at, std::min(kPieceBytes, bytes.size() - at)));

    check(whole.state() == pieces.state());
    (void)whole.summary();
    switch (whole.state()) {
    case HttpRequestParser::State::NeedMore:
        break;
    case HttpRequestParser::State::Failed:
        check(whole.failure().status == pieces.failure().status);
        check(!whole.failure().serialize().isEmpty());
        break;
    case HttpRequestParser::State::Complete: {
        const panel::HttpRequest &request = whole.request();
        check(request.method == pieces.request().method);
        check(request.target == pieces.request().target);
        check(request.headers == pieces.request().headers);
        check(request.body == pieces.request().body);
        check(request.body.size() <= kMaxBodyBytes);
        panel::PanelEmulator emulator;
        check(!emulator.handle(request).serialize().isEmpty());
        break;
    }
    }
    return 0;
}
