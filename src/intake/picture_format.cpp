// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/picture_format.h"

#include <algorithm>

namespace intake {

ExtensionRule ruleForExtension(const QString &extension)
{
    // Lowered once, so "JPG", "Jpeg" and "jpeg" reach the same branch; an empty extension passes
    // every test and ends at Unknown.
    const QString e = extension.toLower();
    if (e == u"bmp")
        return ExtensionRule::Bitmap;
    if (e == u"jpg" || e == u"jpeg")
        return ExtensionRule::Jpeg;
    if (e == u"png" || e == u"gif" || e == u"tif" || e == u"tiff" || e == u"svg" || e == u"webp")
        return ExtensionRule::ByContent;
    if (e == u"heic" || e == u"heif" || e == u"avif")
        return ExtensionRule::Heif;
    if (e == u"ico")
        return ExtensionRule::Icon;
    if (e == u"emf" || e == u"wmf")
        return ExtensionRule::Metafile;
    return ExtensionRule::Unknown;
}

namespace {

// A drawing may open with a byte order mark, an XML declaration, comments and a
// doctype; looking this far for the <svg element is plenty for real files.
constexpr qsizetype kSvgSniffLength = 4096;

bool looksLikeSvg(QByteArrayView bytes)
{
    // first() is given the smaller of the two sizes, so a file shorter than the sniff window is
    // never read past its end.
    QByteArrayView head = bytes.first(std::min(bytes.size(), kSvgSniffLength));
    if (head.startsWith("\xEF\xBB\xBF"))
        head = head.sliced(3);
    head = head.trimmed();
    // The trimmed text must open with '<' (a declaration, comment or element) and hold "<svg"
    // within the window; a text that opens otherwise is not taken for a drawing.
    return head.startsWith('<') && head.contains("<svg");
}

} // namespace

ContentFormat sniffContent(QByteArrayView bytes)
{
    // Each signature is tested on the leading bytes only, in this order; SVG comes last because
    // its test scans text rather than fixed bytes.
    if (bytes.startsWith("BM"))
        return ContentFormat::Bitmap;
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return ContentFormat::Gif;
    if (bytes.startsWith("\xFF\xD8\xFF"))
        return ContentFormat::Jpeg;
    if (bytes.startsWith("\x89PNG\r\n\x1A\n"))
        return ContentFormat::Png;
    if (bytes.startsWith(QByteArrayView("II*\0", 4)) || bytes.startsWith(QByteArrayView("MM\0*", 4)))
        return ContentFormat::Tiff;
    // The size test comes before sliced(8, 4), so a RIFF header shorter than 12 bytes is never
    // sliced out of range.
    if (bytes.startsWith("RIFF") && bytes.size() >= 12 && bytes.sliced(8, 4) == "WEBP")
        return ContentFormat::WebP;
    if (looksLikeSvg(bytes))
        return ContentFormat::Svg;
    return ContentFormat::Unrecognised;
}

} // namespace intake
