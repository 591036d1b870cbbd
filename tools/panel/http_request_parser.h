// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "http_message.h"

namespace panel {

// Reads one HTTP/1.x request from bytes as they arrive. Bodies come only with
// Content-Length (the controller's clients never chunk); anything else, or anything
// over the limits, ends in a failure response instead of a request.
class HttpRequestParser {
public:
    enum class State { NeedMore, Complete, Failed };

    static constexpr qsizetype kMaxHeaderBytes = 16 * 1024;
    // Twice a frame upload, so a real upload always fits.
    static constexpr qsizetype kDefaultMaxBodyBytes = 4 * 1024 * 1024;

    explicit HttpRequestParser(qsizetype maxBodyBytes = kDefaultMaxBodyBytes)
        : m_maxBodyBytes(maxBodyBytes)
    {
    }

    // Takes the next bytes; bytes after a complete request are ignored.
    State feed(QByteArrayView bytes);
    State state() const { return m_state; }
    // The request line and headers have been read (request() holds them; the body
    // may still be coming).
    bool headRead() const { return m_headRead; }

    // Valid once Complete.
    const HttpRequest &request() const { return m_request; }
    // Valid once Failed: the response that says what was wrong.
    const HttpResponse &failure() const { return m_failure; }
    // The request line as far as it was read, for the log ("POST /upload").
    QByteArray summary() const;

private:
    State fail(int status, QByteArrayView text);
    State parseHead(QByteArrayView head);
    State takeBody();

    qsizetype m_maxBodyBytes;
    State m_state = State::NeedMore;
    bool m_headRead = false;
    qsizetype m_bodyLength = 0;
    QByteArray m_buffer;
    HttpRequest m_request;
    HttpResponse m_failure;
};

} // namespace panel
