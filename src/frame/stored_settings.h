// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSettings>
#include <QString>
#include <QtGlobal>

namespace frame {

// The user's settings the window and `palimar-cli run` share, kept under organisation
// "Vorlund", application "Settings" whatever the program's own name, so either goes
// on from the other's last photo. The keys and the values they start from:
inline constexpr const char *kSettingsOrganisation = "Vorlund";
inline constexpr const char *kSettingsApplication = "Settings";

// The controller address, exactly as typed in the window.
inline constexpr const char *kHostKey = "edHost";
inline constexpr const char *kFactoryHost = "http://192.168.1.50";

// The stock-photo counter: 64-bit while running, stored as its low 32 bits.
inline constexpr const char *kPhotoIdKey = "imcnt";
inline constexpr qint64 kDefaultPhotoId = 20071011;

// The window's picture folder and its order ("name", "date" or "shuffle"), stored once
// the operator has chosen a folder.
inline constexpr const char *kFolderKey = "folder";
inline constexpr const char *kFolderOrderKey = "folderOrder";

// The store itself ("~/.config/Vorlund/Settings.conf" on Linux).
[[nodiscard]] QSettings storedSettings();

// A file of the frame's own beside the settings file ("~/.config/Vorlund/").
[[nodiscard]] QString frameStatePath(const QString &fileName);

} // namespace frame
