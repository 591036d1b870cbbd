// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the picture loader as a file. The first byte picks the file
// name's extension the way a real file of that kind would be named, so every decoder
// is reached, both by its own extension and through the by-content rule. A load must
// end in a panel-sized canvas or in an error with a message.
#include "intake/panel_picture.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

std::unique_ptr<QTemporaryDir> folder;

const char *extensionFor(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return "png";
    switch (data[0]) {
    case 0xFF:
        return "jpg";
    case 'B':
        return "bmp";
    case 0x00:
        return "ico";
    default:
        // PNG, GIF, TIFF, SVG and whatever else: read by content.
        return "png";
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // SVG text needs fonts, and fonts need a QGuiApplication.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: libFuzzer ends the process with exit(), and a QGuiApplication
    // torn down among the static destructors finds Qt's own globals gone.
    new QGuiApplication(*argc, *argv);
    folder = std::make_unique<QTemporaryDir>();
    return folder->isValid() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString fileName = folder->filePath(QStringLiteral("input.")
                                              + QLatin1String(extensionFor(data, size)));
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();

    // Crop and fit place the picture differently; the length picks one.
    auto canvas = intake::LoadPanelPicture(fileName, size % 2 == 0, colour::Rgb{});
    if (canvas) {
        if (canvas->width() * canvas->height() != intake::kLandscapeWidth * intake::kLandscapeHeight)
            std::abort();
    } else if (canvas.error().message.empty()) {
        std::abort();
    }
    QFile::remove(fileName);
    return 0;
}
