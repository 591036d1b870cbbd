// SPDX-License-Identifier: GPL-3.0-or-later
// Writes an upload as the device link builds it, for check_multipart.py:
//   multipart_dump BODY_FILE FRAME_FILE
// writes the multipart body and the frame bytes it carries, and prints the
// Content-Type header value on stdout.
#include "device/multipart_body.h"

#include <QFile>

#include <cstdio>

namespace {

bool writeFile(const char *path, const QByteArray &bytes)
{
    QFile file(QString::fromLocal8Bit(path));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: multipart_dump BODY_FILE FRAME_FILE\n");
        return 2;
    }
    // Every byte value, including CR, LF and '-', which a parser must leave alone.
    QByteArray frame(1'920'000, '\0');
    for (qsizetype i = 0; i < frame.size(); ++i)
        frame[i] = char((i * 31 + i / 256) & 0xFF);
    const QByteArray boundary = device::newMultipartBoundary();
    const QByteArray body = device::buildMultipartBody(boundary, QStringLiteral("uploadedfile"),
                                                       QStringLiteral("arrayadr.bin"), frame);
    if (!writeFile(argv[1], body) || !writeFile(argv[2], frame)) {
        std::fprintf(stderr, "multipart_dump: cannot write the output files\n");
        return 1;
    }
    std::printf("%s\n", device::multipartContentType(boundary).constData());
    return 0;
}
