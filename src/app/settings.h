// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "conversion/result.h"
#include "frame/stored_settings.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <array>

namespace app {

// The two values that survive a restart, kept in the settings the window shares with
// the unattended frame (frame/stored_settings.h). Nothing else is stored: every other
// control starts from its design-time state.
struct Settings {
    enum class Key { Host, PhotoId };
    enum class Kind { Text, Dword };

    struct Definition {
        Key key;
        const char *name; // the stored value's name
        Kind kind;
    };
    // The one table of what is stored; the defaults are the fields' initial values.
    static constexpr std::array<Definition, 2> kDefinitions{{
        {Key::Host, frame::kHostKey, Kind::Text},
        {Key::PhotoId, frame::kPhotoIdKey, Kind::Dword},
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

    // `LoadFromRegistry`: replaces the fields whose value is stored. A stored value
    // of the wrong kind leaves its field alone and adds one operator text to the
    // result; an empty result means all is well (also on a first start).
    [[nodiscard]] QStringList LoadFromRegistry();
    // `SaveToRegistry`: writes both values (the counter's low 32 bits, as a signed
    // 32-bit number, which reads back sign-extended).
    void SaveToRegistry() const;
};

} // namespace app
