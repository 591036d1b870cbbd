// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminal_progress.h"

#include <cstdio>
#include <unistd.h>

namespace cli {

TerminalProgress::TerminalProgress() : m_enabled(isatty(STDERR_FILENO) == 1) {}

void TerminalProgress::statusChanged(std::string_view text)
{
    m_status.assign(text);
    m_percent = -1;
    redraw();
}

void TerminalProgress::progressChanged(int position, int maximum)
{
    const int percent = maximum > 0 ? position * 100 / maximum : 0;
    if (percent == m_percent)
        return; // redraw only when the number changes
    m_percent = percent;
    redraw();
}

void TerminalProgress::finish()
{
    if (m_lineOpen)
        std::fputc('\n', stderr);
    m_lineOpen = false;
}

void TerminalProgress::redraw()
{
    if (!m_enabled)
        return;
    // \r and "erase to end of line": the line is rewritten in place.
    if (m_percent >= 0)
        std::fprintf(stderr, "\r\033[K%s %3d%%", m_status.c_str(), m_percent);
    else
        std::fprintf(stderr, "\r\033[K%s", m_status.c_str());
    std::fflush(stderr);
    m_lineOpen = true;
}

} // namespace cli
