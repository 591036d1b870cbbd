// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/get_request.h"

#include "device/reply_watch.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>

namespace device {

GetRequest::GetRequest(QNetworkAccessManager &manager, QString AURL,
                       std::function<void(GetRequest &Sender)> AOnComplete,
                       RequestTimeouts timeouts, QObject *parent)
    : QObject(parent),
      FURL(std::move(AURL)),
      FOnComplete(std::move(AOnComplete)),
      m_manager(manager),
      m_timeouts(timeouts)
{
}

void GetRequest::start()
{
    QNetworkRequest request{QUrl(FURL)};
    QNetworkReply *reply = m_manager.get(request);
    // The outcome is stored with the URL as given before the callback runs, and FResponse is set
    // only when no reply came.
    watchReply(reply, m_timeouts, [this](const RequestResult &outcome) {
        result = outcome;
        result.url = FURL;
        if (!result.replied)
            FResponse = result.resultText;
        if (FOnComplete)
            FOnComplete(*this);
        // Deferred deletion keeps the object alive while FOnComplete reads it through Sender; it
        // goes once control returns to the event loop.
        deleteLater();
    });
}

} // namespace device
