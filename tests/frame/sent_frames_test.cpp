// SPDX-License-Identifier: GPL-3.0-or-later
#include "frame/sent_frames.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The frame the controller takes: 1600 x 1200 pixels, two a byte.
constexpr std::size_t kFrameBytes = 1'920'000;

std::vector<std::uint8_t> frameOf(std::uint8_t fill)
{
    // One full controller frame, every byte set to the same value.
    return std::vector<std::uint8_t>(kFrameBytes, fill);
}

TEST(FrameDigest, IsSha256)
{
    const std::uint8_t abc[] = {'a', 'b', 'c'};
    // toHex gives lowercase hex, so the expected SHA-256 of the three bytes is written in
    // lowercase.
    EXPECT_EQ(frame::frameDigest(abc).toHex(),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(SentFrames, TheSameBytesAreNotSentAgain)
{
    frame::SentFrames sent;
    std::vector<std::uint8_t> picture = frameOf(0x11);
    const QByteArray digest = frame::frameDigest(picture);
    EXPECT_FALSE(sent.alreadyShows("hall", digest)) << "nothing sent yet";
    sent.remember("hall", digest);
    EXPECT_TRUE(sent.alreadyShows("hall", frame::frameDigest(frameOf(0x11))));
    // Records are kept per panel name: a digest remembered for one panel says nothing for another.
    EXPECT_FALSE(sent.alreadyShows("kitchen", digest)) << "each panel on its own";

    // Changing only the last byte must change the digest, so the whole frame is hashed.
    picture[kFrameBytes - 1] = 0x12;
    EXPECT_FALSE(sent.alreadyShows("hall", frame::frameDigest(picture))) << "one byte differs";
}

TEST(SentFrames, AFailedSendIsForgotten)
{
    frame::SentFrames sent;
    const QByteArray digest = frame::frameDigest(frameOf(0x23));
    sent.remember("hall", digest);
    // forget drops the panel's record, so after a failed send the same frame is sent again.
    sent.forget("hall");
    EXPECT_FALSE(sent.alreadyShows("hall", digest));
}

} // namespace
