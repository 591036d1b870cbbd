// SPDX-License-Identifier: GPL-3.0-or-later
// make_test_photos DIR ID...: writes DIR/photos/ID/pexels-photo-ID.jpeg for each id,
// each a different picture, as the stock-photo host lays them out.
#include <QColor>
#include <QDir>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>

namespace {

// The colours and stripes derive from id; for id 5 the background hue is 5*97 mod 360 = 125, the
// stripe hue is 305, and the stripes start at x = 5*20 = 100 and repeat every 140 px.
QImage photo(qint64 id)
{
    QImage image(800, 600, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(static_cast<int>((id * 97) % 360), 200, 230));
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromHsv(static_cast<int>((id * 97 + 180) % 360), 255, 120));
    for (int x = static_cast<int>(id % 7) * 20; x < 800; x += 140)
        painter.drawRect(x, 0, 60, 600);
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    // With fewer than 3 arguments no DIR or ID was given, and the exit code is 2.
    if (arguments.size() < 3) {
        std::fprintf(stderr, "usage: make_test_photos DIR ID...\n");
        return 2;
    }
    const QDir root(arguments[1]);
    // Ids are handled in order; the first failure returns 1, and files already written stay in
    // place.
    for (const QString &id : arguments.mid(2)) {
        const QString folder = QStringLiteral("photos/%1").arg(id);
        const QString path = root.filePath(folder + QStringLiteral("/pexels-photo-%1.jpeg").arg(id));
        // toLongLong gives 0 for an id that is not a number, so such an id still gets a file,
        // drawn as id 0.
        if (!root.mkpath(folder) || !photo(id.toLongLong()).save(path, "JPEG", 90)) {
            std::fprintf(stderr, "make_test_photos: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
