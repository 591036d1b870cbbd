// SPDX-License-Identifier: GPL-3.0-or-later
#include "palette_file.h"

#include "colour/colour_space.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cctype>
#include <utility>

namespace conversion {

namespace {

// A palette file is a few lines; anything far larger is not one.
constexpr qint64 kLargestFile = 64 * 1024;
// White must stand clearly above black, or no tone can be placed between them.
constexpr double kLeastLightnessRange = 10;

// This key is both the optional palette name and one of the fields isKnownField accepts.
const QString kName = QStringLiteral("name");

// Produces messages such as "white": must be clearly lighter than "black", so the field at fault
// leads the message.
Error fieldError(const QString &field, const char *problem)
{
    return Error{QStringLiteral("\"%1\": %2").arg(field, QLatin1String(problem)).toStdString()};
}

Result<colour::Rgb> readHexColour(const QString &text, const QString &field)
{
    // Only exactly seven characters pass: '#' then six ASCII hex digits. The below-128 test keeps
    // std::isxdigit within the range it is defined for.
    bool ok = text.size() == 7 && text.front() == QLatin1Char('#');
    for (qsizetype i = 1; ok && i < text.size(); ++i)
        ok = text[i].unicode() < 128 && std::isxdigit(text[i].unicode()) != 0;
    // The value is parsed only once the text is known to be valid. "#1F1A30" gives 0x1F1A30, which
    // splits into red 0x1F, green 0x1A and blue 0x30; each uint8_t cast keeps the low byte of the
    // shift.
    const uint value = ok ? QStringView(text).mid(1).toUInt(nullptr, 16) : 0;
    if (!ok)
        return fieldError(field, "expected \"#RRGGBB\" (six hexadecimal digits) or [R, G, B]");
    return colour::Rgb{std::uint8_t(value >> 16), std::uint8_t(value >> 8), std::uint8_t(value)};
}

Result<colour::Rgb> readTriple(const QJsonArray &array, const QString &field)
{
    std::uint8_t channels[3] = {};
    bool ok = array.size() == 3;
    for (qsizetype i = 0; ok && i < 3; ++i) {
        const QJsonValue v = array.at(i);
        const double d = v.toDouble(-1);
        ok = v.isDouble() && d >= 0 && d <= 255 && d == double(int(d));
        channels[i] = std::uint8_t(d);
    }
    if (!ok)
        return fieldError(field, "expected [R, G, B], three whole numbers from 0 to 255");
    return colour::Rgb{channels[0], channels[1], channels[2]};
}

Result<colour::Rgb> readColour(const QJsonObject &object, const QString &field)
{
    // A missing ink is an error; there is no default colour.
    if (!object.contains(field))
        return fieldError(field, "missing: every ink needs its colour");
    const QJsonValue value = object.value(field);
    if (value.isString())
        return readHexColour(value.toString(), field);
    if (value.isArray())
        return readTriple(value.toArray(), field);
    // Any other JSON type, such as a plain number or null, is rejected.
    return fieldError(field, "expected \"#RRGGBB\" or [R, G, B]");
}

bool isKnownField(const QString &key)
{
    // The accepted keys are "name" and each ink name in colour::kInkNames.
    if (key == kName)
        return true;
    for (std::string_view ink : colour::kInkNames)
        if (key == QLatin1String(ink.data(), qsizetype(ink.size())))
            return true;
    return false;
}

double lightness(const colour::InkPalette &palette, int ink)
{
    // Compares inks by lightness derived from each colour's luminance in the built palette.
    return colour::lightnessOf(colour::luminance(palette.inks[std::size_t(ink)]));
}

} // namespace

Result<colour::InkPalette> parsePaletteFile(std::string_view bytes, std::string fallbackName)
{
    QJsonParseError parseError;
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(bytes.data(), qsizetype(bytes.size())), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return Error{QStringLiteral("not JSON: %1 at byte %2")
                         .arg(parseError.errorString())
                         .arg(parseError.offset)
                         .toStdString()};
    if (!document.isObject())
        return Error{"expected a JSON object with one \"#RRGGBB\" colour for each ink"};
    const QJsonObject object = document.object();
    // Unknown keys are rejected before any value is read, so a misspelt ink reports itself rather
    // than appearing as a missing one.
    for (auto it = object.begin(); it != object.end(); ++it)
        if (!isKnownField(it.key()))
            return fieldError(it.key(), "unknown field: expected name, black, white, yellow, red, blue, green");

    // The fallback name applies only when "name" is absent. A present but non-text "name" is an
    // error.
    std::string name = std::move(fallbackName);
    if (object.contains(kName)) {
        if (!object.value(kName).isString())
            return fieldError(kName, "expected a text");
        name = object.value(kName).toString().toStdString();
    }
    std::array<colour::Rgb, colour::kInkCount> colours;
    // Inks are read in kInkNames order, and the first faulty one ends the parse.
    for (std::size_t ink = 0; ink < colours.size(); ++ink) {
        const std::string_view inkName = colour::kInkNames[ink];
        Result<colour::Rgb> c = readColour(object, QLatin1String(inkName.data(), qsizetype(inkName.size())));
        if (!c)
            return c.error();
        colours[ink] = *c;
    }
    colour::InkPalette palette = colour::inkPaletteFromSrgb(std::move(name), colours);
    // White needs at least kLeastLightnessRange more lightness than black. With black at 20, white
    // at 30 passes and 29.9 fails.
    if (lightness(palette, colour::kWhiteInk) < lightness(palette, colour::kBlackInk) + kLeastLightnessRange)
        return fieldError(QStringLiteral("white"), "must be clearly lighter than \"black\"");
    return palette;
}

Result<colour::InkPalette> loadPaletteFile(const std::string &path)
{
    QFile file(QFile::decodeName(path.c_str()));
    if (!file.open(QIODevice::ReadOnly))
        return Error{QStringLiteral("cannot read the palette file %1: %2")
                         .arg(file.fileName(), file.errorString())
                         .toStdString()};
    // The size is checked before reading, and the read is capped at the same limit.
    if (file.size() > kLargestFile)
        return Error{"the palette file is too large to be one"};
    const QByteArray bytes = file.read(kLargestFile);
    Result<colour::InkPalette> palette =
        parsePaletteFile({bytes.constData(), std::size_t(bytes.size())},
                         QFileInfo(file.fileName()).completeBaseName().toStdString());
    if (!palette)
        return Error{"palette file " + path + ": " + palette.error().message};
    return palette;
}

Result<colour::InkPalette> paletteByName(const std::string &nameOrPath)
{
    // The two built-in names are tested first, so a file in the current directory called "nominal"
    // or "measured" is never loaded by that bare name.
    if (nameOrPath == "nominal")
        return colour::nominalInks();
    if (nameOrPath == "measured")
        return colour::measuredInks();
    return loadPaletteFile(nameOrPath);
}

} // namespace conversion
