// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <array>

namespace app {

// The two values that survive a restart, kept in the user's settings of organisation
// "Vorlund", application "Settings" (set once in main). Nothing else is stored: every
// other control starts from its design-time state.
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
        {Key::Host, "edHost", Kind::Text},
        {Key::PhotoId, "imcnt", Kind::Dword},
    }};

    // The controller address the window starts with: PALIMAR_DEFAULT_HOST when set
    // and not empty (run.sh points it at the panel emulator), else kFactoryHost.
    static QString defaultHost();
    static constexpr const char *kFactoryHost = "http://192.168.1.50";
    static constexpr const char *kDefaultHostVariable = "PALIMAR_DEFAULT_HOST";
    static constexpr qint64 kDefaultPhotoId = 20071011;

    QString edHost = defaultHost(); // exactly as typed, blanks included
    qint64 imcnt = kDefaultPhotoId; // 64-bit while running; stored as its low 32 bits

    // `LoadFromRegistry`: replaces the fields whose value is stored. A stored value
    // of the wrong kind leaves its field alone and adds one operator text to the
    // result; an empty result means all is well (also on a first start).
    [[nodiscard]] QStringList LoadFromRegistry();
    // `SaveToRegistry`: writes both values (the counter's low 32 bits, as a signed
    // 32-bit number, which reads back sign-extended).
    void SaveToRegistry() const;
};

} // namespace app
