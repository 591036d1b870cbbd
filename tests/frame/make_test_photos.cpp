// SPDX-License-Identifier: GPL-3.0-or-later
// make_test_photos DIR ID[:WIDTHxHEIGHT]...: writes DIR/photos/ID/pexels-photo-ID.jpeg for
// each id, each a different picture (800 x 600 unless a size is given), as the
// stock-photo host lays them out.
#include <QColor>
#include <QDir>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>

namespace {

// The hue is (id*97) mod 360, with stripes in the opposite hue (+180). Stripes are 60 px wide,
// every 140 px, starting at (id mod 7)*20. For id 5: hue 125, stripes from x = 100. Different ids
// thus give different pictures.
QImage photo(qint64 id, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(static_cast<int>((id * 97) % 360), 200, 230));
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromHsv(static_cast<int>((id * 97 + 180) % 360), 255, 120));
    for (int x = static_cast<int>(id % 7) * 20; x < size.width(); x += 140)
        painter.drawRect(x, 0, 60, size.height());
    return image;
}

// "ID" or "ID:WIDTHxHEIGHT"; an empty size when the text is not one.
QSize requestedSize(const QString &argument)
{
    // The text after the first colon: "42" gives an empty size text and so the default 800 x 600.
    const QString size = argument.section(QLatin1Char(':'), 1);
    if (size.isEmpty())
        return {800, 600};
    const QStringList sides = size.split(QLatin1Char('x'));
    // "640x480" gives 640 by 480. "640" or "1x2x3" gives an invalid QSize, and a side that is not
    // a number reads as 0. Both make an empty size, which main refuses.
    return sides.size() == 2 ? QSize(sides[0].toInt(), sides[1].toInt()) : QSize();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    // DIR and at least one ID are needed. Usage errors exit with 2 and write failures with 1.
    if (arguments.size() < 3) {
        std::fprintf(stderr, "usage: make_test_photos DIR ID[:WIDTHxHEIGHT]...\n");
        return 2;
    }
    const QDir root(arguments[1]);
    for (const QString &argument : arguments.mid(2)) {
        const QString id = argument.section(QLatin1Char(':'), 0, 0);
        const QSize size = requestedSize(argument);
        if (size.isEmpty()) {
            std::fprintf(stderr, "make_test_photos: '%s' is not ID or ID:WIDTHxHEIGHT\n", qPrintable(argument));
            return 2;
        }
        // The file goes to DIR/photos/ID/pexels-photo-ID.jpeg, and the subfolder is created before
        // saving.
        const QString folder = QStringLiteral("photos/%1").arg(id);
        const QString path = root.filePath(folder + QStringLiteral("/pexels-photo-%1.jpeg").arg(id));
        if (!root.mkpath(folder) || !photo(id.toLongLong(), size).save(path, "JPEG", 90)) {
            std::fprintf(stderr, "make_test_photos: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
