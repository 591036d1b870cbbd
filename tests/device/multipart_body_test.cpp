// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/multipart_body.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct BoundaryCase {
    const char *name;
    std::uint32_t number;
    QByteArray boundary;

    friend std::ostream &operator<<(std::ostream &out, const BoundaryCase &c) { return out << c.name; }
};

class BoundaryTest : public testing::TestWithParam<BoundaryCase> {};

TEST_P(BoundaryTest, EightUpperCaseHexDigitsThenSynapseBoundary)
{
    EXPECT_EQ(device::multipartBoundary(GetParam().number), GetParam().boundary);
}

INSTANTIATE_TEST_SUITE_P(Numbers, BoundaryTest,
                         testing::Values(BoundaryCase{"Zero", 0, "00000000_Synapse_boundary"},
                                         BoundaryCase{"SixDigits", 0xABCDEF, "00ABCDEF_Synapse_boundary"},
                                         BoundaryCase{"Largest", device::kMaxBoundaryNumber,
                                                      "7FFFFFFE_Synapse_boundary"}),
                         testing::PrintToStringParamName());

TEST(MultipartBoundary, IsNewForEachUpload)
{
    const QByteArray first = device::newMultipartBoundary();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-7][0-9A-F]{7}_Synapse_boundary$"))
                    .match(QString::fromLatin1(first))
                    .hasMatch());
    EXPECT_NE(first, device::newMultipartBoundary());
}

TEST(MultipartContentType, CommaAndBareBoundary)
{
    EXPECT_EQ(device::multipartContentType("0000002A_Synapse_boundary"),
              "multipart/form-data, boundary=0000002A_Synapse_boundary");
}

class MultipartBodyTest : public testing::TestWithParam<qsizetype> {};

TEST_P(MultipartBodyTest, LaysOutTheFilePartByteForByte)
{
    const QByteArray boundary = device::multipartBoundary(0x1234ABCD);
    QByteArray file(GetParam(), '\0');
    for (qsizetype i = 0; i < file.size(); ++i)
        file[i] = char(i % 251);
    const QByteArray body = device::buildMultipartBody(boundary, QStringLiteral("uploadedfile"),
                                                       QStringLiteral("arrayadr.bin"), file);

    const QByteArray head = "--1234ABCD_Synapse_boundary\r\n"
                            "content-disposition: form-data; name=\"uploadedfile\"; "
                            "filename=\"arrayadr.bin\"\r\n"
                            "Content-Type: Application/octet-string\r\n\r\n";
    const QByteArray tail = "\r\n--1234ABCD_Synapse_boundary--\r\n";
    ASSERT_EQ(head.size(), 149);
    ASSERT_EQ(tail.size(), 33);
    ASSERT_EQ(body.size(), 182 + GetParam());
    EXPECT_EQ(body.left(149), head);
    EXPECT_TRUE(body.mid(149, GetParam()) == file);
    EXPECT_EQ(body.right(33), tail);
}

INSTANTIATE_TEST_SUITE_P(Files, MultipartBodyTest, testing::Values(qsizetype(1'920'000), qsizetype(0)));

TEST(MultipartBody, ExtraFieldsFollowTheFileInListOrder)
{
    const QByteArray body = device::buildMultipartBody(
        "B", QStringLiteral("f"), QStringLiteral("n"), "xy",
        {{QStringLiteral("a"), QStringLiteral("1")}, {QStringLiteral("b"), QStringLiteral("2")}});
    EXPECT_EQ(body, "--B\r\ncontent-disposition: form-data; name=\"f\"; filename=\"n\"\r\n"
                    "Content-Type: Application/octet-string\r\n\r\nxy"
                    "\r\n--B\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1"
                    "\r\n--B\r\nContent-Disposition: form-data; name=\"b\"\r\n\r\n2"
                    "\r\n--B--\r\n");
}

} // namespace
