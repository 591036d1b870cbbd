// SPDX-License-Identifier: GPL-3.0-or-later
#include "browser_display.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>

namespace intake {

namespace {

// Read and encoded a piece at a time; a multiple of 3 bytes, so that no piece but the
// last one ends in "=" padding.
constexpr qint64 kEncodePieceBytes = 3 * 64 * 1024;

bool isAsciiLetterOrDigit(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// The name part after its last ".", or empty: ".jpg" -> "jpg", "x.tar.gz" -> "gz".
QString extensionWithoutDots(const QString &fileName)
{
    const QString name = QFileInfo(fileName).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1);
}

conversion::Error error(const QString &text)
{
    return conversion::Error{text.toStdString()};
}

const QStringList kLinesBeforeSource{
    QStringLiteral("try {"),
    QStringLiteral("  var img = new Image();"),
    QStringLiteral("  "),
    QStringLiteral("  img.onload = function() {"),
    QStringLiteral("    document.body.innerHTML = \"\";"),
    QStringLiteral("    document.body.appendChild(img);"),
    QStringLiteral("    "),
    QStringLiteral("    // Устанавливаем стили"),
    QStringLiteral("    img.style.maxWidth = \"100%\";"),
    QStringLiteral("    img.style.maxHeight = \"100%\";"),
    QStringLiteral("    img.style.display = \"block\";"),
    QStringLiteral("    img.style.margin = \"0 auto\";"),
    QStringLiteral("    "),
    QStringLiteral("    // Устанавливаем фон"),
    QStringLiteral("    document.body.style.backgroundColor = \"#585858\";"),
    QStringLiteral("    document.documentElement.style.backgroundColor = \"#585858\";"),
    QStringLiteral("  };"),
    QStringLiteral("  "),
    QStringLiteral("  img.onerror = function() {"),
    QStringLiteral("    document.body.innerHTML = \"<div style='color: white; text-align: center; "
                   "padding: 20px;'>Ошибка загрузки изображения</div>\";"),
    QStringLiteral("  };"),
    QStringLiteral("  "),
};
const QStringList kLinesAfterSource{
    QStringLiteral("  "),
    QStringLiteral("} catch (e) {"),
    QStringLiteral("  console.error(\"Error loading image:\", e);"),
    QStringLiteral("}"),
};

// The script up to the data URL, and from its closing quote to the end.
QString scriptHead()
{
    return kLinesBeforeSource.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n  img.src = \"");
}

QString scriptTail()
{
    return QStringLiteral("\";\r\n") + kLinesAfterSource.join(QStringLiteral("\r\n"));
}

// Appends `opening`, the data URL of the picture file at `path` and `closing` to an
// empty text, reserved once at its final size: the file is read and encoded a piece
// at a time, so nothing but the text itself grows with the file.
conversion::Result<QString> withDataUrl(const QString &path, const QString &opening, const QString &closing)
{
    const QString extension = extensionWithoutDots(path);
    if (!std::all_of(extension.begin(), extension.end(), isAsciiLetterOrDigit))
        return error(QStringLiteral("Этот файл нельзя показать: в расширении допустимы только латинские буквы и цифры: ")
                     + path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return error(QStringLiteral("Не удалось открыть файл %1: %2").arg(path, file.errorString()));
    const qint64 size = file.size();
    if (size > kMaxDisplayBytes) {
        return error(QStringLiteral("Файл слишком велик для показа (%1 МиБ, допустимо %2 МиБ): %3")
                         .arg(size / (1024 * 1024))
                         .arg(kMaxDisplayBytes / (1024 * 1024))
                         .arg(path));
    }
    const QString prefix = QStringLiteral("data:image/") + extension + QStringLiteral(";base64,");
    QString text;
    text.reserve(opening.size() + prefix.size() + (size + 2) / 3 * 4 + closing.size());
    text += opening;
    text += prefix;
    while (!file.atEnd()) {
        const QByteArray piece = file.read(kEncodePieceBytes);
        if (piece.isEmpty())
            break;
        text += QLatin1StringView(piece.toBase64());
    }
    if (file.error() != QFileDevice::NoError)
        return error(QStringLiteral("Не удалось прочитать файл %1: %2").arg(path, file.errorString()));
    text += closing;
    return text;
}

} // namespace

conversion::Result<QString> FileToBase64(const QString &AFileName)
{
    return withDataUrl(AFileName, {}, {});
}

QString DisplayScript(const QString &dataUrl)
{
    return scriptHead() + dataUrl + scriptTail();
}

conversion::Result<QString> LoadImageFromDisk(const QString &AImagePath)
{
    if (!QFileInfo::exists(AImagePath))
        return error(QStringLiteral("Файл не существует: ") + AImagePath);
    return withDataUrl(AImagePath, scriptHead(), scriptTail());
}

} // namespace intake
