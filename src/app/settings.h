// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "conversion/result.h"
#include "frame/folder_source.h"
#include "frame/stored_settings.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <array>

namespace app {

// The values that survive a restart, kept in the settings the window shares with the
// unattended frame (frame/stored_settings.h): the address and the photo counter always,
// the picture folder and its order once the operator has chosen a folder. Nothing else
// is stored: every other control starts from its design-time state.
struct Settings {
    enum class Key { Host, PhotoId, Folder, FolderOrder };
    enum class Kind { Text, Dword };

    struct Definition {
        Key key;
        const char *name; // the stored value's name
        Kind kind;
    };
    // The one table of what is stored; the defaults are the fields' initial values.
    static constexpr std::array<Definition, 4> kDefinitions{{
        {Key::Host, frame::kHostKey, Kind::Text},
        {Key::PhotoId, frame::kPhotoIdKey, Kind::Dword},
        {Key::Folder, frame::kFolderKey, Kind::Text},
        {Key::FolderOrder, frame::kFolderOrderKey, Kind::Text}, // "name", "date" or "shuffle"
    }};

    // The controller address the window starts with: PALIMAR_DEFAULT_HOST when it is
    // an http or https address with a host (run.sh points it at the panel emulator),
    // else frame::kFactoryHost.
    static QString defaultHost();
    // Why PALIMAR_DEFAULT_HOST was refused, for the status line; empty when it is
    // unset or usable.
    static QString defaultHostProblem();
    static constexpr const char *kDefaultHostVariable = "PALIMAR_DEFAULT_HOST";

    // The street-view page: PALIMAR_STREET_VIEW_URL when set and not empty (a local
    // page for tests and demonstrations), else the street-view site. Only http and
    // https addresses with a host are taken; anything else is an error for the status
    // line, never a silent fall-back to the site.
    [[nodiscard]] static conversion::Result<QUrl> streetViewAddress();
    static constexpr const char *kStreetViewVariable = "PALIMAR_STREET_VIEW_URL";

    QString edHost = defaultHost(); // exactly as typed, blanks included
    qint64 imcnt = frame::kDefaultPhotoId; // 64-bit while running; stored as its low 32 bits
    QString folder;                 // the picture folder of the run mode; empty: none chosen
    frame::FolderOrder folderOrder = frame::FolderOrder::Shuffle;

    // The file the folder's history is kept in, beside the settings file.
    [[nodiscard]] static QString folderHistoryPath();

    // `LoadFromRegistry`: replaces the fields whose value is stored. A stored value
    // of the wrong kind leaves its field alone and adds one operator text to the
    // result; an empty result means all is well (also on a first start).
    [[nodiscard]] QStringList LoadFromRegistry();
    // `SaveToRegistry`: writes the address and the counter (its low 32 bits, as a
    // signed 32-bit number, which reads back sign-extended), and the folder and its
    // order when a folder has been chosen.
    void SaveToRegistry() const;
};

} // namespace app
