// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/multipart_body.h"

#include <QRandomGenerator>

namespace device {

namespace {
constexpr char kCrLf[] = "\r\n";
}

QByteArray multipartBoundary(std::uint32_t number)
{
    // E.g. 255 gives "000000FF_Synapse_boundary"; kMaxBoundaryNumber is 0x7FFFFFFE, so the hex
    // never needs more than 8 digits and rightJustified only pads.
    return QByteArray::number(number, 16).toUpper().rightJustified(8, '0') + "_Synapse_boundary";
}

QByteArray newMultipartBoundary()
{
    // bounded() excludes its upper limit, hence the + 1, so that kMaxBoundaryNumber itself can
    // come out.
    return multipartBoundary(QRandomGenerator::global()->bounded(kMaxBoundaryNumber + 1));
}

QByteArray multipartContentType(const QByteArray &boundary)
{
    return "multipart/form-data, boundary=" + boundary;
}

QByteArray buildMultipartBody(const QByteArray &boundary, const QString &fieldName,
                              const QString &fileName, QByteArrayView bytes,
                              const QList<FormField> &fields)
{
    QByteArray body;
    // The fixed text is 182 bytes with the upload's names, so 256 bytes of headroom usually spares
    // a reallocation.
    body.reserve(bytes.size() + 256);
    body += "--" + boundary + kCrLf;
    body += "content-disposition: form-data; name=\"" + fieldName.toUtf8() + "\"; filename=\""
            + fileName.toUtf8() + "\"" + kCrLf;
    body += QByteArray("Content-Type: Application/octet-string") + kCrLf + kCrLf;
    body += bytes;
    for (const FormField &field : fields) {
        // Each extra field opens with the CRLF that ends the part before it, then its own boundary
        // line.
        body += QByteArray(kCrLf) + "--" + boundary + kCrLf
                + "Content-Disposition: form-data; name=\"" + field.name.toUtf8() + "\"" + kCrLf
                + kCrLf + field.value.toUtf8();
    }
    body += QByteArray(kCrLf) + "--" + boundary + "--" + kCrLf;
    return body;
}

} // namespace device
