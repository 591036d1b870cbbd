// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace intake {

// Collects what Qt's image plugins, and libpng and libtiff beneath them, say on this
// thread while the object lives (through Qt's message log or libtiff's handlers), so
// that their warnings and errors reach our own messages instead of stderr. Messages of
// other threads, or outside a decode, pass on to the handlers that were there before.
// Objects may nest; the innermost one collects.
class DecoderMessages {
public:
    DecoderMessages();
    ~DecoderMessages();
    DecoderMessages(const DecoderMessages &) = delete;
    DecoderMessages &operator=(const DecoderMessages &) = delete;

    const std::vector<std::string> &lines() const { return m_lines; }
    // The lines joined with "; ", empty when there were none.
    [[nodiscard]] std::string joined() const;

    void add(std::string line) { m_lines.push_back(std::move(line)); }

private:
    std::vector<std::string> m_lines;
    DecoderMessages *m_outer = nullptr;
};

} // namespace intake
