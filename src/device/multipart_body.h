// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <cstdint>

namespace device {

// An extra form field sent after the file part.
struct FormField {
    QString name;
    QString value;
};

// The largest value a boundary number takes (the platform's 31-bit random range).
inline constexpr std::uint32_t kMaxBoundaryNumber = 2'147'483'646;

// The boundary for `number` (0..kMaxBoundaryNumber): its 8 upper-case hex digits,
// zero-padded, then "_Synapse_boundary"; 25 characters.
[[nodiscard]] QByteArray multipartBoundary(std::uint32_t number);

// A boundary for a new upload, from a fresh random number.
[[nodiscard]] QByteArray newMultipartBoundary();

// The request's Content-Type: "multipart/form-data, boundary=" + boundary. The comma
// and the bare boundary are what the controller's firmware parses.
[[nodiscard]] QByteArray multipartContentType(const QByteArray &boundary);

// The upload body, byte for byte as the controller expects it: the boundary line,
// a lower-case "content-disposition" line naming `fieldName` and `fileName`,
// "Content-Type: Application/octet-string", a blank line, `bytes`, then each of
// `fields`, then the closing boundary and CRLF. 149 + bytes + 33 bytes long with the
// upload's names and no fields. Text pieces are written as UTF-8.
[[nodiscard]] QByteArray buildMultipartBody(const QByteArray &boundary, const QString &fieldName,
                                            const QString &fileName, QByteArrayView bytes,
                                            const QList<FormField> &fields = {});

} // namespace device
