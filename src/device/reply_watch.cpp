// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/reply_watch.h"

#include <QNetworkReply>
#include <QTimer>

#include <memory>

namespace device {

namespace {

QString seconds(std::chrono::milliseconds span)
{
    return QString::number(double(span.count()) / 1000.0) + QStringLiteral(" s");
}

RequestResult resultOf(QNetworkReply &reply, const QString &timeOutText)
{
    RequestResult result;
    result.url = reply.url().toString();
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (timeOutText.isEmpty() && status.isValid()) {
        result.replied = true;
        result.statusCode = status.toInt();
        result.resultText = reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        result.body = reply.readAll();
    } else {
        result.resultText = QStringLiteral("Error: ")
                            + (timeOutText.isEmpty() ? reply.errorString() : timeOutText);
    }
    return result;
}

} // namespace

void watchReply(QNetworkReply *reply, RequestTimeouts timeouts,
                std::function<void(const RequestResult &)> done)
{
    // Both timers are children of the reply and go with it.
    auto *idle = new QTimer(reply);
    auto *total = new QTimer(reply);
    idle->setSingleShot(true);
    total->setSingleShot(true);
    auto timeOutText = std::make_shared<QString>();

    const auto abortWith = [reply, timeOutText](const QString &text) {
        *timeOutText = text;
        reply->abort();
    };
    QObject::connect(idle, &QTimer::timeout, reply, [abortWith, timeouts] {
        abortWith(QStringLiteral("time-out, nothing came from the controller for ")
                  + seconds(timeouts.idle));
    });
    QObject::connect(total, &QTimer::timeout, reply, [abortWith, timeouts] {
        abortWith(QStringLiteral("time-out, the request took longer than ") + seconds(timeouts.total));
    });
    const auto restartIdle = [idle] { idle->start(); };
    QObject::connect(reply, &QNetworkReply::uploadProgress, idle, restartIdle);
    QObject::connect(reply, &QNetworkReply::downloadProgress, idle, restartIdle);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, idle, restartIdle);

    QObject::connect(reply, &QNetworkReply::finished, reply,
                     [reply, idle, total, timeOutText, done = std::move(done)] {
                         idle->stop();
                         total->stop();
                         const RequestResult result = resultOf(*reply, *timeOutText);
                         reply->deleteLater();
                         if (done)
                             done(result);
                     }, Qt::SingleShotConnection);

    idle->start(timeouts.idle);
    total->start(timeouts.total);
}

} // namespace device
