// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "conversion/result.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <random>

namespace frame {

// The order in which a folder's pictures take their turn.
enum class FolderOrder {
    Name,    // by path below the folder, letter case aside; after the last, the first again
    Date,    // by modification time, oldest first (ties by name); then the oldest again
    Shuffle, // at random, none twice until all have been shown, then a new round
};

// "name", "date" or "shuffle".
[[nodiscard]] conversion::Result<FolderOrder> parseFolderOrder(const QString &text);
[[nodiscard]] QString toString(FolderOrder order);

// Whether Palimar reads a file of this name as a picture (by its extension, as the
// decoders choose).
[[nodiscard]] bool isPictureFileName(const QString &fileName);

// Your own pictures: every picture file below a folder, subfolders included (hidden
// ones and links to folders aside), one after the other in the chosen order. Each
// pick looks at the folder afresh, so pictures added or deleted while the frame runs
// take part (or drop out) at the next pick. What has been shown is kept in a small
// history file, so a restart goes on where the last run stopped: the same round of a
// shuffle, the picture after the last one in name or date order. A history of
// another folder is left aside. Lives on one thread.
class FolderSource {
public:
    // `seed` drives the shuffle; tests pass a fixed one.
    FolderSource(const QString &folder, FolderOrder order, QString historyPath, std::uint64_t seed = std::random_device{}());

    // Reads the history the last run wrote. None yet is a first start, not an error;
    // a damaged one is reported here and the source starts afresh.
    [[nodiscard]] conversion::Status restoreHistory();
    // Writes the history, to a temporary file renamed over the old one.
    [[nodiscard]] conversion::Status saveHistory() const;

    // The picture to show next, as an absolute path, and it counts as shown. An error
    // when the folder cannot be read or holds no picture.
    [[nodiscard]] conversion::Result<QString> next();

    // The pictures now in the folder: paths relative to it, in name order.
    [[nodiscard]] conversion::Result<QStringList> scan() const;

    const QString &folder() const { return m_folder; }
    FolderOrder order() const { return m_order; }

private:
    struct Picture {
        QString path; // relative to the folder
        QDateTime modified;
    };

    [[nodiscard]] QString pickInOrder(std::vector<Picture> &pictures) const;
    [[nodiscard]] QString pickShuffled(const QStringList &paths);

    QString m_folder; // absolute and clean
    FolderOrder m_order;
    QString m_historyPath;
    std::mt19937_64 m_random;
    QString m_last;             // the picture shown last, relative; empty at a first start
    QDateTime m_lastModified;   // its time when it was shown, to find its place once deleted
    QSet<QString> m_shownThisRound;
};

} // namespace frame
