#pragma once

#include <memory>

class QLocale;
class QTranslator;

// Makes Japanese text show in a Japanese font whatever the locale, also after a platform
// theme sets the interface font anew, and maps the two Windows face names the View menu
// uses onto the fonts this system has.
void installJapaneseFonts();

// Shows Qt's own texts (standard buttons, the file dialog) in Japanese, whatever the
// system's language, as the program's own texts are: a question that speaks of 「いいえ」
// has a いいえ button. The translations are the system's (Debian: qt6-translations-l10n);
// they stay in use while the returned translator lives; null when they are missing.
std::unique_ptr<QTranslator> installQtTranslations();
