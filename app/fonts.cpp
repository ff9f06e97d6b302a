#include "fonts.h"

#include "app/texts.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// `families` without the generic names at its head, when a family after them is
// installed. Qt's fontconfig database lists Serif, Sans Serif and Monospace with no font
// file of their own, so a request for one ends in its fallbacks, where the families after
// it come first: the same font as the list without it, but only after asking the system
// for the generic name's fallbacks in every script the text uses (about 1.6 M
// instructions each, more than the rest of the menu bar).
QStringList withoutGenericLeaders(const QStringList &families)
{
    static const QStringList generic = {u"Serif"_s, u"Sans Serif"_s, u"Monospace"_s};
    const auto first = std::find_if(families.cbegin(), families.cend(), [](const QString &f) {
        return !generic.contains(f, Qt::CaseInsensitive);
    });
    const bool installed = std::any_of(first, families.cend(), [](const QString &family) {
        return !QFontDatabase::styles(family).isEmpty();
    });
    return installed ? QStringList(first, families.cend()) : families;
}

} // namespace

void installJapaneseFonts()
{
    // Metric-compatible stand-ins first, then the common Japanese families.
    QFont::insertSubstitutions(Texts::gothicFace,
                               {u"IPAPGothic"_s, u"Noto Sans CJK JP"_s, u"sans-serif"_s});
    QFont::insertSubstitutions(Texts::minchoFace,
                               {u"IPAPMincho"_s, u"Noto Serif CJK JP"_s, u"serif"_s});

    // Kanji and kana look different in Chinese fonts; prefer Japanese ones for every
    // character the interface font lacks.
    QFont font = QApplication::font();
    QStringList families = font.families();
    if (families.isEmpty())
        families << font.family();
    for (const QString &japanese : {u"IPAPGothic"_s, u"Noto Sans CJK JP"_s}) {
        if (!families.contains(japanese, Qt::CaseInsensitive))
            families << japanese;
    }
    font.setFamilies(withoutGenericLeaders(families));
    QApplication::setFont(font);
}

std::unique_ptr<QTranslator> installQtTranslations(const QLocale &locale)
{
    // qtbase holds the texts of every Qt widget and dialog this program shows.
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(locale, u"qtbase"_s, u"_"_s,
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator.get()))
        return nullptr;
    return translator;
}
