// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "conversion/result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

namespace panel {

struct FormPart {
    QByteArray name;     // from content-disposition name="..."
    QByteArray fileName; // from filename="...", empty for a plain field
    QByteArray data;
};

// The boundary of a multipart/form-data Content-Type. Takes the controller's form
// "multipart/form-data, boundary=B" as well as the standard "; boundary=B" and a
// quoted boundary; empty when there is none or the type is not multipart/form-data.
[[nodiscard]] QByteArray formBoundary(QByteArrayView contentType);

// Splits a multipart/form-data body into its parts. Header names are read without
// regard to case. Fails with a text naming what is wrong with the body.
[[nodiscard]] conversion::Result<QList<FormPart>> parseMultipartForm(QByteArrayView contentType,
                                                                     QByteArrayView body);

} // namespace panel
