// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace conversion {

// The listing text: packed halves written as C array declarations, one entry "0xLR,"
// a pair (L and R the two colour codes as decimal digits), 20 entries a line, each
// line ended by a lone carriage return; headers end in CR LF. Shown in the log so a
// frame can be pasted into the panel's firmware as a constant.
class Listing {
public:
    // Left half: 25 + 46 header characters, 480,000 entries of 5, 24,000 line ends.
    static constexpr std::size_t kOnePassLength = 2'424'071;
    // Both halves, with three carriage returns and the right half's header between.
    static constexpr std::size_t kTwoPassLength = 4'848'145;

    // Reserves room for a listing of `length` characters, so appending never copies.
    void reserve(std::size_t length) { m_text.reserve(length); }

    // Replaces the text with the left half's header for a half of width x height.
    void startLeftHalf(int width, int height);
    // Appends three carriage returns and the right half's header.
    void startRightHalf(int width, int height);
    // Appends the entry of one pair and breaks the line after every 20th.
    void appendEntry(int leftCode, int rightCode)
    {
        const std::array<char, 5> entry = entryWithComma(leftCode, rightCode);
        m_text.append(entry.data(), entry.size());
        if (++m_lineCount == kEntriesPerLine) {
            m_text.push_back('\r');
            m_lineCount = 0;
        }
    }
    // appendEntry for `pairs` pairs of codes (2 * pairs bytes, left code first),
    // written in one go.
    void appendEntries(const std::uint8_t *codes, int pairs);
    // Ends the array: drops the comma and line end after the last entry and appends
    // "};". For a full half (a multiple of 20 entries) that is its last two characters.
    void close();

    // "0xLR," for codes L and R (0..9 each): the digits are decimal, and since codes
    // stay below 10 the entry also reads as the pair's byte in hexadecimal.
    static std::array<char, 5> entryWithComma(int leftCode, int rightCode)
    {
        return {'0', 'x', char('0' + leftCode), char('0' + rightCode), ','};
    }

    const std::string &text() const { return m_text; }
    std::string takeText() { return std::move(m_text); }

private:
    static constexpr int kEntriesPerLine = 20;
    static constexpr std::size_t kEntryLength = 5; // "0xLR,"

    void appendHeader(const char *arrayName, int width, int height);

    std::string m_text;
    int m_lineCount = 0;
};

// The entry text of one pair without its comma, e.g. "0x36" for codes 3 and 6.
[[nodiscard]] std::string listingEntry(int leftCode, int rightCode);

} // namespace conversion
