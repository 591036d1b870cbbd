// SPDX-License-Identifier: GPL-3.0-or-later
#include "frame/frame_config.h"

#include "frame/colour_words.h"
#include "intake/photo_source.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <functional>
#include <map>
#include <optional>
#include <set>

namespace frame {

namespace {

// One "key = value" line, with its key lower-cased and its value already passed through valueOf.
// The line number serves the error messages.
struct Entry {
    QString key;
    QString value;
    int line = 0;
};

// One heading and its entries in file order. The label is empty for every kind but panel.
struct Section {
    QString kind;  // "source", "schedule", "download", "panel"
    QString label; // the panel's name
    int line = 0;
    std::vector<Entry> entries;
};

// Reads and writes errors with the file's name in front.
class Reader {
public:
    explicit Reader(QString path) : m_path(std::move(path)) {}

    // Messages take the form "path:line: what".
    conversion::Error at(int line, const QString &what) const
    {
        return conversion::Error{QStringLiteral("%1:%2: %3").arg(m_path).arg(line).arg(what).toStdString()};
    }
    conversion::Error atKey(const Entry &entry, const QString &what) const
    {
        return at(entry.line, QStringLiteral("key '%1': %2").arg(entry.key, what));
    }
    conversion::Error atKey(const Entry &entry, const conversion::Error &error) const
    {
        return atKey(entry, QString::fromStdString(error.message));
    }
    conversion::Error whole(const QString &what) const
    {
        return conversion::Error{QStringLiteral("%1: %2").arg(m_path, what).toStdString()};
    }
    const QString &path() const { return m_path; }

private:
    QString m_path;
};

// Headings are lower-cased before they are looked up here, so "[Source]" is accepted.
const std::set<QString> kSectionKinds{QStringLiteral("source"), QStringLiteral("schedule"),
                                      QStringLiteral("download"), QStringLiteral("panel")};

// A value wholly in double quotes is taken between the first two quotes, so a '#' or ';' inside
// survives. Otherwise a comment starts only at a '#' or ';' preceded by whitespace, so "a#b" stays
// whole. For example `"x # y"  # note` gives x # y, and `12 ; note` gives 12.
QString valueOf(QString text)
{
    static const QRegularExpression comment(QStringLiteral("\\s[#;].*$"));
    text = text.trimmed();
    if (text.size() >= 2 && text.startsWith(u'"')) {
        const qsizetype close = text.indexOf(u'"', 1);
        // When more than a comment follows the closing quote, as in `"a" b`, the quotes are not
        // treated as quoting and stay in the value.
        if (close > 0 && text.mid(close + 1).trimmed().remove(comment).isEmpty())
            return text.mid(1, close - 1);
    }
    return text.remove(comment).trimmed();
}

conversion::Result<std::vector<Section>> splitSections(const QByteArray &text, const Reader &reader)
{
    std::vector<Section> sections;
    // The text is split on '\n' only; a '\r' left at the end of a line is removed by trimmed().
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const int number = int(index + 1);
        QString line = QString::fromUtf8(lines[index]).trimmed();
        // A byte-order mark is only looked for at the start of the first line.
        if (index == 0 && line.startsWith(QChar(0xFEFF)))
            line = line.mid(1).trimmed();
        // A line counts as a comment only when '#' or ';' is its first character after the blanks.
        if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[')) {
            if (!line.endsWith(u']'))
                return reader.at(number, QStringLiteral("a section heading ends with ']'"));
            // Blanks inside the brackets are collapsed, so "[ panel   hall ]" reads as panel
            // "hall".
            const QStringList words = line.mid(1, line.size() - 2).simplified().split(u' ', Qt::SkipEmptyParts);
            // The kind is case-insensitive, while the panel label keeps its case.
            const QString kind = words.value(0).toLower();
            if (!kSectionKinds.contains(kind))
                return reader.at(number, QStringLiteral("unknown section [%1]: use [source], [schedule], "
                                                        "[download] or [panel NAME]")
                                             .arg(words.join(u' ')));
            if (kind == u"panel" && words.size() != 2)
                return reader.at(number, QStringLiteral("a panel section is [panel NAME], one word for the name"));
            if (kind != u"panel" && words.size() != 1)
                return reader.at(number, QStringLiteral("[%1] takes no name").arg(kind));
            // A duplicate needs the same kind and label. Other kinds have an empty label, so a
            // second [source] is refused. Panel labels are compared with case, so [panel Hall] and
            // [panel hall] are two panels.
            for (const Section &earlier : sections)
                if (earlier.kind == kind && earlier.label == words.value(1))
                    return reader.at(number, QStringLiteral("[%1] again: it began on line %2")
                                                 .arg(words.join(u' '))
                                                 .arg(earlier.line));
            sections.push_back({kind, words.value(1), number, {}});
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // This refuses a line with no '=' and a line starting with '=', which would have an empty
        // key.
        if (equals <= 0)
            return reader.at(number, QStringLiteral("expected 'key = value', a [section] or a # comment"));
        // The line splits at its first '=', so a value may itself contain '='.
        Entry entry{line.left(equals).trimmed().toLower(), valueOf(line.mid(equals + 1)), number};
        if (sections.empty())
            return reader.atKey(entry, QStringLiteral("outside a section; put it under [source], [schedule], "
                                                      "[download] or [panel NAME]"));
        for (const Entry &earlier : sections.back().entries)
            if (earlier.key == entry.key)
                return reader.atKey(entry, QStringLiteral("given twice in a section (first on line %1)")
                                               .arg(earlier.line));
        sections.back().entries.push_back(std::move(entry));
    }
    return sections;
}

// StrictMode makes malformed text invalid instead of being repaired. The address is returned as
// written, not normalised.
conversion::Result<QString> checkedHost(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https") || url.host().isEmpty())
        return conversion::Error{
            QStringLiteral("'%1' is not a controller address: write http://ADDRESS").arg(text).toStdString()};
    return text;
}

// Two spellings of one controller: "http://h", "HTTP://h:80/".
bool sameController(const QString &a, const QString &b)
{
    const QUrl first(a);
    const QUrl second(b);
    const auto port = [](const QUrl &url) { return url.port(url.scheme() == u"https" ? 443 : 80); };
    const auto path = [](const QUrl &url) {
        QString text = url.path();
        while (text.endsWith(u'/'))
            text.chop(1);
        return text;
    };
    return first.scheme() == second.scheme() && first.host() == second.host() && port(first) == port(second)
        && path(first) == path(second);
}

// "~" and "~/..." resolve from the home folder. Other relative paths resolve from the
// configuration file's folder; for /etc/p/frame.conf, "pics" becomes /etc/p/pics. Absolute paths
// come back cleaned.
QString absolutePath(const QString &path, const QString &configPath)
{
    if (path == u"~" || path.startsWith(QLatin1String("~/")))
        return QDir::cleanPath(QDir::homePath() + path.mid(1));
    return QDir::cleanPath(QFileInfo(configPath).absoluteDir().absoluteFilePath(path));
}

// A key's reader: takes the value into the configuration or says what is wrong.
using Apply = std::function<conversion::Status(const QString &value)>;

// Entries are applied in file order and the first failure stops the reading. The list of known
// keys follows the map's sorted order.
conversion::Status applyEntries(const Section &section, const std::map<QString, Apply> &keys, const Reader &reader)
{
    for (const Entry &entry : section.entries) {
        const auto key = keys.find(entry.key);
        if (key == keys.end()) {
            QStringList known;
            for (const auto &[name, apply] : keys)
                known.push_back(name);
            return reader.atKey(entry, QStringLiteral("not a key of [%1]; it takes %2")
                                           .arg(section.kind, known.join(QStringLiteral(", "))));
        }
        // An empty value is refused before its reader runs, so no reader ever sees empty text.
        if (entry.value.isEmpty())
            return reader.atKey(entry, QStringLiteral("has no value"));
        if (conversion::Status applied = key->second(entry.value); !applied)
            return reader.atKey(entry, applied.error());
    }
    return conversion::success();
}

// The pointer points into `section` and stays valid only as long as it does.
const Entry *findEntry(const Section &section, const QString &key)
{
    for (const Entry &entry : section.entries)
        if (entry.key == key)
            return &entry;
    return nullptr;
}

// The returned reader holds `field` by reference, so it must not outlive it. The field is written
// only when parse succeeds.
template <typename T>
Apply into(T &field, std::function<conversion::Result<T>(const QString &)> parse)
{
    return [&field, parse = std::move(parse)](const QString &value) -> conversion::Status {
        auto parsed = parse(value);
        if (!parsed)
            return parsed.error();
        field = std::move(*parsed);
        return conversion::success();
    };
}

Apply text(QString &field)
{
    return [&field](const QString &value) -> conversion::Status {
        field = value;
        return conversion::success();
    };
}

// A word of `words` ("exact or panel"), kept as written once `named` knows it.
template <typename Named>
Apply word(QString &field, Named named, const char *what, const char *words)
{
    // `named` is used only to check the word; the field keeps the word itself, and a later lookup
    // parses it again.
    return [&field, named, what, words](const QString &value) -> conversion::Status {
        if (!named(value))
            return conversion::Error{QStringLiteral("'%1' is not %2: use %3")
                                         .arg(value, QLatin1String(what), QLatin1String(words))
                                         .toStdString()};
        field = value;
        return conversion::success();
    };
}

// A built-in palette, or a palette file that reads, its path taken from the
// configuration file's folder as the picture folder's is.
Apply palette(QString &field, const QString &configPath)
{
    // The palette file is read here, at configuration time, so an unreadable file fails the parse.
    // The stored value is the resolved path; built-in names are stored as written.
    return [&field, configPath](const QString &value) -> conversion::Status {
        const QString nameOrPath = isBuiltInPalette(value) ? value : absolutePath(value, configPath);
        if (const conversion::Result<colour::InkPalette> read = paletteNamed(nameOrPath); !read)
            return read.error();
        field = nameOrPath;
        return conversion::success();
    };
}

conversion::Result<SourceKind> parseSourceKind(const QString &value)
{
    // Source kinds are matched without regard to case, unlike the colour words.
    if (value.compare(u"photos", Qt::CaseInsensitive) == 0)
        return SourceKind::Photos;
    if (value.compare(u"folder", Qt::CaseInsensitive) == 0)
        return SourceKind::Folder;
    return conversion::Error{QStringLiteral("'%1' is not a source: use photos or folder").arg(value).toStdString()};
}

conversion::Status readSource(const Section &section, FrameConfig &config, const Reader &reader)
{
    // The folder is held aside and only resolved after every key is read, because "kind" may come
    // after "folder" in the section.
    QString folder;
    const std::map<QString, Apply> keys{
        {QStringLiteral("kind"), into<SourceKind>(config.source, parseSourceKind)},
        {QStringLiteral("folder"), text(folder)},
        {QStringLiteral("order"), into<FolderOrder>(config.order, parseFolderOrder)},
        {QStringLiteral("photo-base"), into<QString>(config.photoBase, intake::checkedPhotoBase)},
    };
    if (conversion::Status applied = applyEntries(section, keys, reader); !applied)
        return applied;

    const bool fromFolder = config.source == SourceKind::Folder;
    // These keys are checked against the kind only after all entries are applied, so their order
    // in the section does not matter. "folder" and "order" need kind = folder; "photo-base" needs
    // kind = photos.
    for (const char *key : {"folder", "order", "photo-base"}) {
        const bool folderKey = qstrcmp(key, "photo-base") != 0;
        if (const Entry *entry = findEntry(section, QLatin1String(key)); entry && folderKey != fromFolder)
            return reader.atKey(*entry, QStringLiteral("only with kind = %1")
                                            .arg(folderKey ? QStringLiteral("folder") : QStringLiteral("photos")));
    }
    // No entry exists to point at, so the error names the section's heading line.
    if (fromFolder && folder.isEmpty())
        return reader.at(section.line, QStringLiteral("key 'folder': missing; kind = folder needs the picture folder"));
    if (fromFolder)
        config.folder = absolutePath(folder, reader.path());
    return conversion::success();
}

conversion::Status readSchedule(const Section &section, FrameConfig &config, const Reader &reader)
{
    const std::map<QString, Apply> keys{
        {QStringLiteral("every"), [&](const QString &value) -> conversion::Status {
             auto every = parseInterval(value);
             if (!every)
                 return every.error();
             config.schedule.every = *every;
             return conversion::success();
         }},
        {QStringLiteral("at"), into<std::vector<QTime>>(config.schedule.at, parseTimesOfDay)},
        {QStringLiteral("quiet"), into<std::vector<QuietWindow>>(config.schedule.quiet, parseQuietWindows)},
    };
    if (conversion::Status applied = applyEntries(section, keys, reader); !applied)
        return applied;
    // Each key is checked on its own first; Schedule::create then checks the assembled schedule as
    // a whole.
    if (auto checked = Schedule::create(config.schedule); !checked)
        return reader.atKey(*findEntry(section, QStringLiteral("quiet")), checked.error());
    return conversion::success();
}

conversion::Status readPanel(const Section &section, FrameConfig &config, const Reader &reader)
{
    // The panel is built locally and appended only once all of its checks pass.
    PanelSettings panel;
    panel.name = section.label;
    panel.line = section.line;
    const std::map<QString, Apply> keys{
        {QStringLiteral("host"), into<QString>(panel.host, checkedHost)},
        {QStringLiteral("colour"), word(panel.colour, colourModeNamed, "a colour mode", kColourModeWords)},
        {QStringLiteral("palette"), palette(panel.palette, reader.path())},
        {QStringLiteral("tone"), word(panel.tone, toneNamed, "a tone mapping", kToneWords)},
    };
    if (conversion::Status applied = applyEntries(section, keys, reader); !applied)
        return applied;
    // host is the only key a panel must have.
    if (panel.host.isEmpty())
        return reader.at(section.line,
                         QStringLiteral("key 'host': missing in [panel %1]; give its controller's address")
                             .arg(panel.name));
    // The new address is compared only with panels from earlier sections. The later panel is the
    // one reported, and the message names the earlier panel's line.
    for (const PanelSettings &other : config.panels)
        if (sameController(other.host, panel.host))
            return reader.atKey(*findEntry(section, QStringLiteral("host")),
                                QStringLiteral("panel '%1' (line %2) has this address already")
                                    .arg(other.name)
                                    .arg(other.line));
    config.panels.push_back(std::move(panel));
    return conversion::success();
}

} // namespace

conversion::Result<qint64> parseByteSize(const QString &text)
{
    // The pattern takes up to 12 digits and an optional unit, ignoring case and allowing blanks in
    // between. The unit is K, M or G with an optional "B" or "iB", or "B" alone. Every unit is
    // binary, so 1K is 1024 bytes.
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,12})\\s*(?:([KMG])(?:i?B)?|B)?$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    const auto refuse = [&](const char *why) {
        return conversion::Error{QStringLiteral("'%1' is not a size: %2").arg(text, QLatin1String(why)).toStdString()};
    };
    if (!match.hasMatch())
        return refuse("write bytes, or a number with K, M or G, e.g. 64M");
    qint64 size = match.captured(1).toLongLong();
    const QString unit = match.captured(2).toUpper();
    const int shift = unit == u"K" ? 10 : unit == u"M" ? 20 : unit == u"G" ? 30 : 0;
    constexpr qint64 kSmallest = 1024;
    constexpr qint64 kLargest = 16LL * 1024 * 1024 * 1024;
    // The limit is compared before shifting, so a 12-digit count cannot overflow qint64. For
    // example "16G" gives 17179869184, "17G" is refused, "1023" is below 1K and refused, and "1K"
    // gives 1024.
    if (size > (kLargest >> shift))
        return refuse("at most 16G");
    size <<= shift;
    if (size < kSmallest)
        return refuse("at least 1K");
    return size;
}

conversion::Result<FrameConfig> parseFrameConfig(const QByteArray &text, const QString &path)
{
    const Reader reader(path);
    auto sections = splitSections(text, reader);
    if (!sections)
        return sections.error();

    FrameConfig config;
    // Sections are read in file order, so the panels keep the order of the file. [download] takes
    // its one key through applyEntries directly.
    for (const Section &section : *sections) {
        conversion::Status read = conversion::success();
        if (section.kind == u"source")
            read = readSource(section, config, reader);
        else if (section.kind == u"schedule")
            read = readSchedule(section, config, reader);
        else if (section.kind == u"download")
            read = applyEntries(section, {{QStringLiteral("max-size"), into<qint64>(config.downloadCap, parseByteSize)}},
                                reader);
        else
            read = readPanel(section, config, reader);
        if (!read)
            return read.error();
    }
    // Only panels are required; every other section may be left out.
    if (config.panels.empty())
        return reader.whole(QStringLiteral("no panel: add a [panel NAME] section with its host = http://ADDRESS"));
    return config;
}

conversion::Result<FrameConfig> readFrameConfig(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return conversion::Error{
            QStringLiteral("%1: cannot be read (%2)").arg(path, file.errorString()).toStdString()};
    // The whole file is read into memory, and `path` is used both in messages and to resolve
    // relative paths.
    return parseFrameConfig(file.readAll(), path);
}

} // namespace frame
