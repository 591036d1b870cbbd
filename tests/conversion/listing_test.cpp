// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/listing.h"

#include <gtest/gtest.h>

#include <vector>

namespace conversion {
namespace {

TEST(Listing, LeftHeaderCarriesHalfSizeAndByteCount)
{
    Listing listing;
    listing.startLeftHalf(600, 1600);
    EXPECT_EQ(listing.text(), "//Width 600 Height 1600\r\n"
                              "const unsigned char Image6colorL[480000] = {\r\n");
}

// Each entry is "0x" with the two codes as digits and a comma, so appendEntry(3, 6) gives "0x36,".
// After the twentieth entry a lone '\r' with no '\n' starts the next line.
TEST(Listing, BreaksWithLoneCarriageReturnAfterEveryTwentiethEntry)
{
    Listing listing;
    listing.startLeftHalf(8, 5);
    // The header's length is measured so that only the entries are compared.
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

// appendEntries reads 2 * count codes and takes them in pairs: the first code is the entry's high
// digit and the second its low digit. Mapping i * 5 % 7 == 4 to 1 leaves only the codes 0, 1, 2,
// 3, 5 and 6.
TEST(Listing, EntriesInOneGoMatchEntriesOneByOne)
{
    std::vector<std::uint8_t> codes;
    for (int i = 0; i < 2 * 47; ++i)
        codes.push_back(std::uint8_t(i * 5 % 7 == 4 ? 1 : i * 5 % 7));
    Listing oneByOne;
    Listing inOneGo;
    oneByOne.startLeftHalf(94, 1);
    inOneGo.startLeftHalf(94, 1);
    // After three entries the line is already partly used, so the break after the twentieth entry
    // falls on the batch's seventeenth pair. Without them the batch's own count could pass
    // unnoticed.
    for (int k = 0; k < 3; ++k) { // start mid-line, as a later row does
        oneByOne.appendEntry(6, 6);
        inOneGo.appendEntry(6, 6);
    }
    for (int k = 0; k < 47; ++k)
        oneByOne.appendEntry(codes[2 * k], codes[2 * k + 1]);
    inOneGo.appendEntries(codes.data(), 47);
    EXPECT_EQ(inOneGo.text(), oneByOne.text());
    // This is the 51st entry. Its text differs from codes[0], codes[1] (0 and 5), so only the
    // lengths are compared, and they match only if the batch left the line count where the single
    // calls did.
    oneByOne.appendEntry(0, 0);
    inOneGo.appendEntries(codes.data(), 1);
    EXPECT_EQ(inOneGo.text().size(), oneByOne.text().size()) << "the line count carries on";
}

struct CloseCase {
    int entries;
    std::string expectedEnd;
};

class ListingClose : public ::testing::TestWithParam<CloseCase> {};

// Even i gives 0x35 and odd i gives 0x36. Seven entries therefore end "...0x36,0x35", with the
// final comma dropped.
TEST_P(ListingClose, DropsOnlyTheSeparatorAfterTheLastEntry)
{
    Listing listing;
    listing.startLeftHalf(80, 1);
    for (int i = 0; i < GetParam().entries; ++i)
        listing.appendEntry(3, i % 2 == 0 ? 5 : 6);
    listing.close();
    const std::string &expected = GetParam().expectedEnd;
    // Guards the substr below from an offset that would wrap below zero when the text is shorter
    // than the expected end.
    ASSERT_GE(listing.text().size(), expected.size());
    EXPECT_EQ(listing.text().substr(listing.text().size() - expected.size()), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, ListingClose,
    ::testing::Values(CloseCase{20, ",0x35,0x36};"},         // full line: comma and CR go
                      CloseCase{22, "0x36,\r0x35,0x36};"},   // the line breaks before stay
                      CloseCase{7, ",0x36,0x35};"},           // cut short mid-line: digits stay
                      CloseCase{0, "= {\r\n};"}));

// With no header, close() still writes the closing brace and semicolon.
TEST(Listing, CloseOfEmptyTextIsJustTheBrace)
{
    Listing listing;
    listing.close();
    EXPECT_EQ(listing.text(), "};");
}

// close() ends the left array with "};". startRightHalf then writes three lone CRs and a header
// whose array name ends in R. A 2x1 half packs into one byte, so the declared length is 1.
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
