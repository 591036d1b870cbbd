// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "conversion/pipeline.h"

#include <string>

namespace cli {

// Shows the pipeline's status and progress on one line of stderr, and only when
// stderr is a terminal, so logs and pipes get no control characters.
class TerminalProgress : public conversion::ConversionObserver {
public:
    TerminalProgress();

    void statusChanged(std::string_view text) override;
    void progressChanged(int position, int maximum) override;
    // Ends the line, if one was started.
    void finish();

private:
    void redraw();

    bool m_enabled = false;
    bool m_lineOpen = false;
    std::string m_status;
    int m_percent = -1;
};

} // namespace cli
