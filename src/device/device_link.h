// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "conversion/frame_buffer.h"

#include <QObject>
#include <QString>

namespace device {

// What the device link needs from whoever drives it (the window, the command-line
// tool). All calls happen on the thread that owns the DeviceLink.
class DeviceHost {
public:
    virtual ~DeviceHost() = default;
    // The controller's base address as typed, e.g. " http://192.168.1.50 ".
    virtual QString hostText() const = 0;
    // The operator's stop request (`flstop`): while true every command does nothing.
    virtual bool stopRequested() const = 0;
    // `flmanual`: true = manual mode (reports in a message box, upload stops before show).
    virtual bool manualMode() const = 0;
    virtual void setManualMode(bool manual) = 0;
    // "Без белого": show through /view2 instead of /view.
    virtual bool showWithoutWhite() const = 0;
    // The frame buffer `Data` as it is now (may be empty before the first conversion).
    virtual const conversion::FrameBuffer &frame() const = 0;
    // Writes the status line.
    virtual void setStatusText(const QString &text) = 0;
    // `ShowMessageF`: a message box in manual mode, the status line in automatic mode.
    virtual void ShowMessageF(const QString &text) = 0;
};

} // namespace device
