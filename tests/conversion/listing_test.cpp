// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/listing.h"

#include <gtest/gtest.h>

namespace conversion {
namespace {

TEST(Listing, LeftHeaderCarriesHalfSizeAndByteCount)
{
    Listing listing;
    listing.startLeftHalf(600, 1600);
    EXPECT_EQ(listing.text(), "//Width 600 Height 1600\r\n"
                              "const unsigned char Image6colorL[480000] = {\r\n");
}

TEST(Listing, BreaksWithLoneCarriageReturnAfterEveryTwentiethEntry)
{
    Listing listing;
    listing.startLeftHalf(8, 5);
    const std::size_t headerLength = listing.text().size();
    for (int i = 0; i < 20; ++i)
        listing.appendEntry(3, 6);
    listing.appendEntry(0, 5);
    std::string expected;
    for (int i = 0; i < 20; ++i)
        expected += "0x36,";
    expected += "\r0x05,";
    EXPECT_EQ(listing.text().substr(headerLength), expected);
}

struct CloseCase {
    int entries;
    std::string expectedEnd;
};

class ListingClose : public ::testing::TestWithParam<CloseCase> {};

TEST_P(ListingClose, DropsOnlyTheSeparatorAfterTheLastEntry)
{
    Listing listing;
    listing.startLeftHalf(80, 1);
    for (int i = 0; i < GetParam().entries; ++i)
        listing.appendEntry(3, i % 2 == 0 ? 5 : 6);
    listing.close();
    const std::string &expected = GetParam().expectedEnd;
    ASSERT_GE(listing.text().size(), expected.size());
    EXPECT_EQ(listing.text().substr(listing.text().size() - expected.size()), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, ListingClose,
    ::testing::Values(CloseCase{20, ",0x35,0x36};"},         // full line: comma and CR go
                      CloseCase{22, "0x36,\r0x35,0x36};"},   // the line breaks before stay
                      CloseCase{7, ",0x36,0x35};"},           // cut short mid-line: digits stay
                      CloseCase{0, "= {\r\n};"}));

TEST(Listing, CloseOfEmptyTextIsJustTheBrace)
{
    Listing listing;
    listing.close();
    EXPECT_EQ(listing.text(), "};");
}

TEST(Listing, RightHeaderFollowsThreeCarriageReturnsAndRestartsLineCount)
{
    Listing listing;
    listing.startLeftHalf(2, 1);
    listing.appendEntry(1, 2);
    listing.close();
    listing.startRightHalf(2, 1);
    listing.appendEntry(5, 6);
    listing.close();
    EXPECT_EQ(listing.text(), "//Width 2 Height 1\r\n"
                              "const unsigned char Image6colorL[1] = {\r\n"
                              "0x12};\r\r\r"
                              "//Width 2 Height 1\r\n"
                              "const unsigned char Image6colorR[1] = {\r\n"
                              "0x56};");
}

} // namespace
} // namespace conversion
