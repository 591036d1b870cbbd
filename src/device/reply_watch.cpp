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

// What the watch has seen of one reply so far.
struct Watched {
    QString timeOutText; // set when a limit ended the request
    QByteArray body;     // the reply's first kMaxReplyBodyBytes
};

RequestResult resultOf(QNetworkReply &reply, const Watched &watched)
{
    RequestResult result;
    result.url = reply.url().toString();
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (watched.timeOutText.isEmpty() && status.isValid()) {
        result.replied = true;
        result.statusCode = status.toInt();
        result.resultText = reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        result.body = watched.body;
    } else {
        result.resultText = QStringLiteral("Error: ")
                            + (watched.timeOutText.isEmpty() ? reply.errorString() : watched.timeOutText);
    }
    return result;
}

// Keeps the first kMaxReplyBodyBytes of the body. A controller says what it has to say
// in a line; a reply that goes on past the cap has said it, and is cut off there rather
// than read on into memory.
void takeBody(QNetworkReply &reply, Watched &watched)
{
    const qsizetype room = kMaxReplyBodyBytes - watched.body.size();
    watched.body += reply.read(room);
    if (reply.bytesAvailable() > 0)
        reply.abort();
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
    auto watched = std::make_shared<Watched>();
    // The network thread reads no further ahead than what is kept, and a little more
    // to tell that the reply goes on.
    reply->setReadBufferSize(2 * kMaxReplyBodyBytes);

    const auto abortWith = [reply, watched](const QString &text) {
        watched->timeOutText = text;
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
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, watched] { takeBody(*reply, *watched); });

    QObject::connect(reply, &QNetworkReply::finished, reply,
                     [reply, idle, total, watched, done = std::move(done)] {
                         idle->stop();
                         total->stop();
                         if (reply->isOpen())
                             takeBody(*reply, *watched);
                         const RequestResult result = resultOf(*reply, *watched);
                         reply->deleteLater();
                         if (done)
                             done(result);
                     }, Qt::SingleShotConnection);

    idle->start(timeouts.idle);
    total->start(timeouts.total);
}

} // namespace device
