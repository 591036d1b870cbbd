// SPDX-License-Identifier: GPL-3.0-or-later
#include "browser_display.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>

namespace intake {

namespace {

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

} // namespace

conversion::Result<QString> FileToBase64(const QString &AFileName)
{
    const QString extension = extensionWithoutDots(AFileName);
    if (!std::all_of(extension.begin(), extension.end(), isAsciiLetterOrDigit))
        return error(QStringLiteral("Этот файл нельзя показать: в расширении допустимы только латинские буквы и цифры: ")
                     + AFileName);
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly))
        return error(QStringLiteral("Не удалось открыть файл %1: %2").arg(AFileName, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return error(QStringLiteral("Не удалось прочитать файл %1: %2").arg(AFileName, file.errorString()));
    return QStringLiteral("data:image/") + extension + QStringLiteral(";base64,")
           + QString::fromLatin1(bytes.toBase64());
}

QString DisplayScript(const QString &dataUrl)
{
    const QStringList lines{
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
        QStringLiteral("  img.src = \"") + dataUrl + QStringLiteral("\";"),
        QStringLiteral("  "),
        QStringLiteral("} catch (e) {"),
        QStringLiteral("  console.error(\"Error loading image:\", e);"),
        QStringLiteral("}"),
    };
    return lines.join(QStringLiteral("\r\n"));
}

conversion::Result<QString> LoadImageFromDisk(const QString &AImagePath)
{
    if (!QFileInfo::exists(AImagePath))
        return error(QStringLiteral("Файл не существует: ") + AImagePath);
    auto dataUrl = FileToBase64(AImagePath);
    if (!dataUrl)
        return dataUrl.error();
    return DisplayScript(*dataUrl);
}

} // namespace intake
