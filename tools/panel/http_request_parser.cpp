// SPDX-License-Identifier: GPL-3.0-or-later
#include "http_request_parser.h"

namespace panel {

namespace {
constexpr QByteArrayView kHeadEnd = "\r\n\r\n";
}

// Once the state is Complete or Failed, later bytes are ignored and that state is returned again.
// The head is parsed only once, on the first call that sees the blank line after it.
HttpRequestParser::State HttpRequestParser::feed(QByteArrayView bytes)
{
    if (m_state != State::NeedMore)
        return m_state;
    m_buffer.append(bytes);
    if (!m_headRead) {
        const qsizetype end = m_buffer.indexOf(kHeadEnd);
        // Without the terminator yet, the buffer may hold up to kMaxHeaderBytes plus four bytes,
        // since a head of exactly the maximum length can still be followed by a partly arrived
        // "\r\n\r\n".
        if (end < 0) {
            // The blank line that ends a head of the largest size may have begun to arrive.
            return m_buffer.size() >= kMaxHeaderBytes + kHeadEnd.size()
                       ? fail(431, "the request head is longer than 16 KiB")
                       : State::NeedMore;
        }
        // `end` is the head's length, so a head of exactly kMaxHeaderBytes is accepted.
        if (end > kMaxHeaderBytes)
            return fail(431, "the request head is longer than 16 KiB");
        m_headRead = true;
        const QByteArray head = m_buffer.left(end);
        // Only the head and its blank line are removed. Any body bytes that came in the same chunk
        // stay in the buffer for takeBody.
        m_buffer.remove(0, end + kHeadEnd.size());
        if (parseHead(head) == State::Failed)
            return m_state;
    }
    // takeBody runs in the same call, so a single chunk that holds both head and body completes at
    // once.
    return takeBody();
}

HttpRequestParser::State HttpRequestParser::parseHead(QByteArrayView head)
{
    const QList<QByteArray> lines = head.toByteArray().split('\n');
    // Splitting on single spaces means doubled spaces create empty parts, so the size is no longer
    // three and the line is rejected with 400.
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    // The target is a path, or a whole URL as clients send it to a proxy.
    const bool knownTarget = requestLine.size() == 3
                             && (requestLine[1].startsWith('/') || requestLine[1].startsWith("http://"));
    if (!knownTarget || requestLine[0].isEmpty() || !requestLine[2].startsWith("HTTP/1.")) {
        return fail(400, "malformed request line");
    }
    m_request.method = requestLine[0];
    m_request.target = requestLine[1];
    // Because the head ends at the first blank line, every line here must contain a colon after at
    // least one character, or the request fails with 400.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return fail(400, "malformed header line");
        m_request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    // Any Transfer-Encoding value is refused with 501, before Content-Length is looked at.
    if (!m_request.header("Transfer-Encoding").isEmpty())
        return fail(501, "only bodies with a Content-Length are understood");
    const QByteArray length = m_request.header("Content-Length");
    // Without Content-Length, m_bodyLength keeps its existing value and takeBody waits for that
    // many bytes.
    if (length.isEmpty())
        return State::NeedMore;
    bool isNumber = false;
    m_bodyLength = length.toLongLong(&isNumber);
    if (!isNumber || m_bodyLength < 0)
        return fail(400, "Content-Length is not a number");
    // An oversized body is refused from the header alone, before any of it is buffered.
    if (m_bodyLength > m_maxBodyBytes) {
        return fail(413, "the body is larger than " + QByteArray::number(m_maxBodyBytes)
                             + " bytes");
    }
    return State::NeedMore;
}

HttpRequestParser::State HttpRequestParser::takeBody()
{
    // Bytes beyond m_bodyLength are dropped by the clear below; only one request is taken per
    // connection.
    if (m_buffer.size() < m_bodyLength)
        return State::NeedMore;
    m_request.body = m_buffer.left(m_bodyLength);
    m_buffer.clear();
    m_state = State::Complete;
    return m_state;
}

HttpRequestParser::State HttpRequestParser::fail(int status, QByteArrayView text)
{
    // The failure response and the Failed state stay in place, and every later feed returns
    // Failed.
    m_failure = textResponse(status, text);
    m_buffer.clear();
    m_state = State::Failed;
    return m_state;
}

QByteArray HttpRequestParser::summary() const
{
    // The method is empty when the request line itself could not be parsed, which is the case this
    // placeholder covers.
    if (m_request.method.isEmpty())
        return "(unreadable request)";
    return m_request.method + ' ' + m_request.target;
}

} // namespace panel
