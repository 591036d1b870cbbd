// SPDX-License-Identifier: GPL-3.0-or-later
#include "listing.h"

#include <cstdio>
#include <cstring>

namespace conversion {

// Clears any text left from an earlier run before writing the header. Entries then follow until
// close.
void Listing::startLeftHalf(int width, int height)
{
    m_text.clear();
    appendHeader("Image6colorL", width, height);
}

void Listing::startRightHalf(int width, int height)
{
    // The three bare carriage returns separate the left half's closing "};" from the right half's
    // header line.
    m_text.append("\r\r\r");
    appendHeader("Image6colorR", width, height);
}

void Listing::appendHeader(const char *arrayName, int width, int height)
{
    // The header's array size is width * height / 2 because each entry packs two pixels. For
    // example, width 4 and height 2 declare [4]. The line counter is reset so the first entry row
    // starts fresh.
    char header[128];
    const int length = std::snprintf(header, sizeof header,
                                     "//Width %d Height %d\r\n"
                                     "const unsigned char %s[%d] = {\r\n",
                                     width, height, arrayName, width * height / 2);
    m_text.append(header, static_cast<std::size_t>(length));
    m_lineCount = 0;
}

void Listing::appendEntries(const std::uint8_t *codes, int pairs)
{
    // Counts the line breaks these pairs will add, so the text is resized once and written in
    // place. For example, with 15 entries already on the line and 10 new pairs, (15 + 10) / 20
    // gives one break. The count must match the loop's breaks exactly, or unwritten characters
    // remain.
    const std::size_t lineEnds = std::size_t(m_lineCount + pairs) / kEntriesPerLine;
    const std::size_t start = m_text.size();
    m_text.resize(start + std::size_t(pairs) * kEntryLength + lineEnds);
    char *out = m_text.data() + start;
    for (int k = 0; k < pairs; ++k) {
        std::memcpy(out, entryWithComma(codes[2 * k], codes[2 * k + 1]).data(), kEntryLength);
        out += kEntryLength;
        if (++m_lineCount == kEntriesPerLine) {
            *out++ = '\r';
            m_lineCount = 0;
        }
    }
}

void Listing::close()
{
    // Only the separator after the last entry goes. A half cut short by a stop can
    // end mid-line, where dropping two characters blindly would eat a digit.
    if (!m_text.empty() && m_text.back() == '\r')
        m_text.pop_back();
    if (!m_text.empty() && m_text.back() == ',')
        m_text.pop_back();
    m_text.append("};");
}

std::string listingEntry(int leftCode, int rightCode)
{
    // Copies the first four characters of the entry, leaving out the comma.
    return {Listing::entryWithComma(leftCode, rightCode).data(), 4};
}

} // namespace conversion
