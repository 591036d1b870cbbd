// SPDX-License-Identifier: GPL-3.0-or-later
#include "frame/folder_source.h"

#include "frame/json_file.h"
#include "intake/picture_format.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

namespace frame {

namespace {

conversion::Error historyError(const QString &path, const QString &why)
{
    // The message says "starting afresh" because restoreHistory returns before changing any
    // member. The source then keeps the state it was built with.
    return conversion::Error{QStringLiteral("history file '%1' %2; starting afresh").arg(path, why).toStdString()};
}

// Name order ignores letter case ("b.jpg" after "A.jpg"); case breaks ties so the
// order stays total.
bool nameBefore(const QString &a, const QString &b)
{
    // "a.jpg" and "A.jpg" compare equal when case is folded, so the plain comparison decides, and
    // "A.jpg" comes first.
    const int folded = a.compare(b, Qt::CaseInsensitive);
    return folded != 0 ? folded < 0 : a < b;
}

} // namespace

conversion::Result<FolderOrder> parseFolderOrder(const QString &text)
{
    // The text is trimmed and compared without regard to case against toString's spelling, so "
    // Date " is accepted.
    for (const FolderOrder order : {FolderOrder::Name, FolderOrder::Date, FolderOrder::Shuffle})
        if (text.trimmed().compare(toString(order), Qt::CaseInsensitive) == 0)
            return order;
    return conversion::Error{
        QStringLiteral("'%1' is not an order: use name, date or shuffle").arg(text).toStdString()};
}

QString toString(FolderOrder order)
{
    switch (order) {
    case FolderOrder::Name: return QStringLiteral("name");
    case FolderOrder::Date: return QStringLiteral("date");
    case FolderOrder::Shuffle: return QStringLiteral("shuffle");
    }
    // This is reached only for a value outside the three enumerators, and it gives empty text.
    return {};
}

bool isPictureFileName(const QString &fileName)
{
    const intake::ExtensionRule rule = intake::ruleForExtension(QFileInfo(fileName).suffix());
    // A metafile is known but never drawn, so it is no picture for the frame.
    return rule != intake::ExtensionRule::Unknown && rule != intake::ExtensionRule::Metafile;
}

// The folder is made absolute against the current directory at construction. A relative argument
// therefore still matches the "folder" saved in the history on later runs.
FolderSource::FolderSource(const QString &folder, FolderOrder order, QString historyPath, std::uint64_t seed)
    : m_folder(QDir::cleanPath(QDir(folder).absolutePath())),
      m_order(order),
      m_historyPath(std::move(historyPath)),
      m_random(seed)
{
}

conversion::Result<QStringList> FolderSource::scan() const
{
    const QFileInfo root(m_folder);
    // A missing path and a path that is a plain file get different messages.
    if (!root.isDir())
        return conversion::Error{QStringLiteral("picture folder '%1' %2")
                                     .arg(m_folder, root.exists() ? QStringLiteral("is not a folder")
                                                                  : QStringLiteral("does not exist"))
                                     .toStdString()};
    if (!root.isReadable())
        return conversion::Error{QStringLiteral("picture folder '%1' cannot be read").arg(m_folder).toStdString()};

    const QDir base(m_folder);
    QStringList paths;
    // Each path found is stored relative to the base folder.
    QDirIterator it(m_folder, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (isPictureFileName(path))
            paths.push_back(base.relativeFilePath(path));
    }
    // The list is sorted because the iterator's order depends on the file system. Shuffle draws
    // index into a list built in this order, so a fixed seed gives the same picks for the same
    // folder.
    std::sort(paths.begin(), paths.end(), nameBefore);
    return paths;
}

conversion::Result<QString> FolderSource::next()
{
    // Every pick rescans the whole folder; nothing from an earlier scan is reused.
    auto paths = scan();
    if (!paths)
        return paths.error();
    // This check also lets pickInOrder and pickShuffled assume at least one path.
    if (paths->isEmpty())
        return conversion::Error{
            QStringLiteral("picture folder '%1' holds no picture Palimar reads").arg(m_folder).toStdString()};

    QString picked;
    if (m_order == FolderOrder::Shuffle) {
        picked = pickShuffled(*paths);
    } else {
        std::vector<Picture> pictures;
        pictures.reserve(std::size_t(paths->size()));
        for (const QString &path : *paths)
            pictures.push_back({path, QFileInfo(m_folder + u'/' + path).lastModified()});
        picked = pickInOrder(pictures);
    }
    // The choice is only held in memory. saveHistory must be called to make a restart continue
    // from here.
    m_last = picked;
    m_lastModified = QFileInfo(m_folder + u'/' + picked).lastModified();
    return m_folder + u'/' + picked;
}

QString FolderSource::pickInOrder(std::vector<Picture> &pictures) const
{
    // Date order compares times first and breaks ties by name. Name order ignores the times. Both
    // are strict orderings, as std::sort and upper_bound require.
    const auto before = [this](const Picture &a, const Picture &b) {
        if (m_order == FolderOrder::Date && a.modified != b.modified)
            return a.modified < b.modified;
        return nameBefore(a.path, b.path);
    };
    std::sort(pictures.begin(), pictures.end(), before);
    if (m_last.isEmpty())
        return pictures.front().path;
    // Where the last one stood, even when it has been deleted since.
    const Picture last{m_last, m_lastModified};
    // upper_bound finds the first picture strictly after the last one, so a last picture that
    // still exists is skipped. A deleted one gives the picture that would have followed it. For
    // example, with a, c left and b deleted, the pick is c. Past the end, the pick wraps to the
    // first picture.
    const auto after = std::upper_bound(pictures.begin(), pictures.end(), last, before);
    return after == pictures.end() ? pictures.front().path : after->path;
}

QString FolderSource::pickShuffled(const QStringList &paths)
{
    // Names no longer in the folder are dropped from the shown set. A deleted picture then cannot
    // keep a round from ending.
    const QSet<QString> present(paths.begin(), paths.end());
    m_shownThisRound.intersect(present);
    QStringList remaining;
    for (const QString &path : paths)
        if (!m_shownThisRound.contains(path))
            remaining.push_back(path);
    if (remaining.isEmpty()) {
        // A new round; its first picture is not the one the last round ended with.
        m_shownThisRound.clear();
        remaining = paths;
        // With a single picture nothing is removed, so the same picture is shown again rather than
        // leaving nothing to draw from.
        if (remaining.size() > 1)
            remaining.removeOne(m_last);
    }
    // remaining holds at least one path here, so the upper bound size()-1 is never negative.
    std::uniform_int_distribution<qsizetype> index(0, remaining.size() - 1);
    QString picked = remaining.at(index(m_random));
    m_shownThisRound.insert(picked);
    return picked;
}

conversion::Status FolderSource::restoreHistory()
{
    // A missing history file is a first start and reports success.
    if (!QFile::exists(m_historyPath))
        return conversion::success();
    auto read = readJsonObject(m_historyPath);
    if (!read)
        return historyError(m_historyPath, QString::fromStdString(read.error().message));
    const QJsonObject &history = *read;
    const QJsonValue folder = history.value(u"folder");
    const QJsonValue last = history.value(u"last");
    const QJsonValue lastModified = history.value(u"lastModified");
    const QJsonValue shown = history.value(u"shown");
    // The types of all four fields are checked before any is used. A history with a missing or
    // wrongly typed field is refused as a whole.
    if (!folder.isString() || !last.isString() || !lastModified.isString() || !shown.isArray())
        return historyError(m_historyPath, QStringLiteral("is damaged (a field is missing or of the wrong kind)"));
    // The comparison is against the absolute, cleaned folder, which is the same form saveHistory
    // writes.
    if (folder.toString() != m_folder)
        return conversion::success(); // another folder's history says nothing about this one

    QSet<QString> shownThisRound;
    for (const auto &path : shown.toArray()) {
        // One non-string entry rejects the whole list. Nothing is assigned until the loop has gone
        // through every entry.
        if (!path.isString())
            return historyError(m_historyPath, QStringLiteral("is damaged (a shown picture is not a name)"));
        shownThisRound.insert(path.toString());
    }
    m_last = last.toString();
    // saveHistory writes this time in UTC. QDateTime compares instants, so the restored time still
    // orders correctly against the local file times in Date order.
    m_lastModified = QDateTime::fromString(lastModified.toString(), Qt::ISODateWithMs);
    m_shownThisRound = std::move(shownThisRound);
    return conversion::success();
}

conversion::Status FolderSource::saveHistory() const
{
    QStringList shown(m_shownThisRound.begin(), m_shownThisRound.end());
    // QSet has no fixed order; sorting keeps the file the same for the same set.
    std::sort(shown.begin(), shown.end(), nameBefore);
    const QJsonObject history{
        {QStringLiteral("folder"), m_folder},
        {QStringLiteral("last"), m_last},
        {QStringLiteral("lastModified"), m_lastModified.toUTC().toString(Qt::ISODateWithMs)},
        {QStringLiteral("shown"), QJsonArray::fromStringList(shown)},
    };
    return writeJsonObject(m_historyPath, history);
}

} // namespace frame
