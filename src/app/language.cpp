// SPDX-License-Identifier: GPL-3.0-or-later
#include "language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace app {

Language chooseLanguage(const QString &palimarLang, const QString &localeName)
{
    // A non-empty PALIMAR_LANG wins over the locale, and only a leading "en" in any case gives
    // English: "EN" and "en_GB" are English, while "de_DE" or both strings empty give Russian.
    const QString asked = palimarLang.isEmpty() ? localeName : palimarLang;
    return asked.startsWith(QLatin1String("en"), Qt::CaseInsensitive) ? Language::English
                                                                       : Language::Russian;
}

Language languageFromEnvironment()
{
    return chooseLanguage(qEnvironmentVariable("PALIMAR_LANG"), QLocale::system().name());
}

bool installTranslations(QCoreApplication &application, Language language)
{
    const QString code = language == Language::English ? QStringLiteral("en") : QStringLiteral("ru");
    bool complete = true;
    // Qt's dialogs (the file dialog, message boxes) in the window's language.
    auto *qtOwn = new QTranslator(&application);
    // A missing qtbase file makes the result false only for Russian, since Qt's built-in texts are
    // English already; both translators are children of the application and live as long as it
    // does.
    if (qtOwn->load(QStringLiteral("qtbase_") + code, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qtOwn);
    else if (language == Language::Russian)
        complete = false;
    if (language == Language::English) {
        auto *ours = new QTranslator(&application);
        // The window's English texts come from the translation compiled into the program's
        // resources.
        if (ours->load(QStringLiteral(":/i18n/palimar_en.qm")))
            QCoreApplication::installTranslator(ours);
        else
            complete = false;
    }
    return complete;
}

} // namespace app
