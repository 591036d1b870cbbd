// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCommandLineOption>
#include <QString>

namespace cli {

// How `send` (and `convert --send`) talks to the controller.
struct SendRequest {
    QString framePath = QStringLiteral("arrayadr.bin");
    QString host;             // the controller's base address, e.g. "http://192.168.1.50"
    bool withoutWhite = true; // show through /view2, as the window does by default
    bool erase = true;
    bool show = true;
};

// `convert`'s --send URL option.
QCommandLineOption sendOption();

// Runs erase, upload and show for `request` and prints each step and its reply.
// Needs a running QCoreApplication. Returns the exit code: 0, or 1 when a request
// could not be made (refused, time-out, reset) or the upload's reply was not 2xx.
int sendFrame(const SendRequest &request);

} // namespace cli
