// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "device/device_link.h"

#include <QStringList>

// The owner's side of the device link: what its commands read, and what the links it
// records report, as a list of events so a test can check their order:
// "status: ...", "uploaded: ...", "upload failed: ...".
class FakeHost : public device::DeviceHost {
public:
    QString host;
    bool stop = false;
    bool showAfter = false;
    bool withoutWhite = true;
    conversion::FrameBuffer data;
    QStringList events;
    // How often a command asked for the stop request.
    mutable int stopChecks = 0;

    QString hostText() const override { return host; }
    bool stopRequested() const override
    {
        ++stopChecks;
        return stop;
    }
    bool showAfterUpload() const override { return showAfter; }
    bool showWithoutWhite() const override { return withoutWhite; }
    const conversion::FrameBuffer &frame() const override { return data; }

    void record(device::DeviceLink &link)
    {
        QObject::connect(&link, &device::DeviceLink::commandStarted,
                         [this](device::DeviceLink::Command, const QString &text) {
                             events.append(QStringLiteral("status: ") + text);
                         });
        QObject::connect(&link, &device::DeviceLink::uploaded, [this](const device::RequestResult &result) {
            events.append(QStringLiteral("uploaded: ") + result.resultText);
        });
        QObject::connect(&link, &device::DeviceLink::uploadFailed, [this](const QString &message) {
            events.append(QStringLiteral("upload failed: ") + message);
        });
    }
};
