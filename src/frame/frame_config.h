// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "conversion/result.h"
#include "frame/folder_source.h"
#include "frame/schedule.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace frame {

enum class SourceKind { Photos, Folder };

// One panel of the frame. The colour options are kept as written once checked (a
// palette file's path made absolute); an empty one leaves the default.
struct PanelSettings {
    QString name; // from its section, [panel NAME]; unique
    QString host; // the controller's base address, http or https
    QString colour;
    QString palette;
    QString tone;
    int line = 0; // of its section, for later messages

    friend bool operator==(const PanelSettings &, const PanelSettings &) = default;
};

// A photo download larger than this is refused unless the file says otherwise.
inline constexpr qint64 kDefaultDownloadCap = 64LL * 1024 * 1024;

// What `palimar-cli run --config FILE` reads, with the defaults of the flags.
struct FrameConfig {
    SourceKind source = SourceKind::Photos;
    QString folder;                     // absolute; for SourceKind::Folder
    FolderOrder order = FolderOrder::Shuffle;
    QString photoBase;                  // a checked photo host; empty: the usual one
    ScheduleRules schedule;
    qint64 downloadCap = kDefaultDownloadCap; // bytes
    std::vector<PanelSettings> panels;  // at least one, in the file's order
};

// The frame's configuration file, INI-like:
//
//   # a comment; blank lines do not matter
//   [source]          kind = photos | folder, folder = DIR, order = name | date | shuffle,
//                     photo-base = URL
//   [schedule]        every = 30m, at = 07:30, 19:00, quiet = 23:00-07:00, 12:00-13:00
//   [download]        max-size = 64M (bytes, or with K, M or G: binary units)
//   [panel hall]      host = http://192.168.1.50, colour = exact | panel,
//                     palette = nominal | measured | FILE, tone = auto | percentiles | off
//
// Each key once a section; a value may be put in double quotes, and a " #" after it
// starts a comment. A relative folder (or one starting "~/") is taken from the file's
// own folder (or the home folder), and so is a palette file. Every error names the file, the line and the key:
// "frame.conf:7: key 'every': '15x' is not an interval: unknown unit 'x' (…)".
[[nodiscard]] conversion::Result<FrameConfig> readFrameConfig(const QString &path);
// The same on text already read; `path` names it in errors and anchors relative folders.
[[nodiscard]] conversion::Result<FrameConfig> parseFrameConfig(const QByteArray &text, const QString &path);

// "67108864", "64M", "64 MiB", "512K", "1G": 1 KiB up to 16 GiB.
[[nodiscard]] conversion::Result<qint64> parseByteSize(const QString &text);

} // namespace frame
