// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QCoreApplication;

namespace app {

// The window's language: Russian, its own, unless English is asked for.
enum class Language { Russian, English };

// PALIMAR_LANG when set ("en", "ru"), else the system locale's language
// (LANG=en_US.UTF-8 is English); anything but English is Russian.
[[nodiscard]] Language chooseLanguage(const QString &palimarLang, const QString &localeName);
[[nodiscard]] Language languageFromEnvironment();

// Installs the window's translation and Qt's own (for its dialogs) for `language`
// into `application`; Russian needs no translation of ours. False when one could not
// be loaded (the window then shows its Russian texts).
bool installTranslations(QCoreApplication &application, Language language);

} // namespace app
