#pragma once

#include <memory>

class QLocale;
class QTranslator;

// Makes Japanese text show in a Japanese font whatever the locale, also after a platform
// theme sets the interface font anew, and maps the two Windows face names the View menu
// uses onto the fonts this system has.
void installJapaneseFonts();

// Shows Qt's own texts (standard buttons, the file dialog) in the language of `locale`
// from the translations the system has (Debian: qt6-translations-l10n). They stay in use
// while the returned translator lives; null when there is none for that language.
std::unique_ptr<QTranslator> installQtTranslations(const QLocale &locale);
