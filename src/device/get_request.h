// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "device/request_result.h"

#include <QObject>
#include <QString>

#include <functional>

class QNetworkAccessManager;

namespace device {

// One GET to the controller. Created by a command, started with start(); when the
// request has ended, however it ended, FOnComplete runs on the thread that owns the
// manager (the user-interface thread) and the object then deletes itself.
class GetRequest : public QObject {
    Q_OBJECT
public:
    GetRequest(QNetworkAccessManager &manager, QString AURL,
               std::function<void(GetRequest &Sender)> AOnComplete, RequestTimeouts timeouts,
               QObject *parent = nullptr);

    void start();

    // The full request URL.
    const QString FURL;
    // Empty, or "Error: " + why the request ended without a reply.
    QString FResponse;
    // Runs once when the request has ended; may be empty.
    const std::function<void(GetRequest &Sender)> FOnComplete;
    // The whole outcome, filled in before FOnComplete runs.
    RequestResult result;

private:
    QNetworkAccessManager &m_manager;
    const RequestTimeouts m_timeouts;
};

} // namespace device
