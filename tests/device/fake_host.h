// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "device/device_link.h"

#include <QStringList>

// The window's side of the device link, recorded as a list of events so a test can
// check their order: "status: ...", "message: ...", "manual: true".
class FakeHost : public device::DeviceHost {
public:
    QString host;
    bool stop = false;
    bool manual = true;
    bool withoutWhite = true;
    conversion::FrameBuffer data;
    QStringList events;

    QString hostText() const override { return host; }
    bool stopRequested() const override { return stop; }
    bool manualMode() const override { return manual; }
    void setManualMode(bool value) override
    {
        manual = value;
        events.append(value ? QStringLiteral("manual: true") : QStringLiteral("manual: false"));
    }
    bool showWithoutWhite() const override { return withoutWhite; }
    const conversion::FrameBuffer &frame() const override { return data; }
    void setStatusText(const QString &text) override { events.append(QStringLiteral("status: ") + text); }
    void ShowMessageF(const QString &text) override { events.append(QStringLiteral("message: ") + text); }
};
