#include "fonts.h"

#include "app/texts.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

using namespace Qt::StringLiterals;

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
    families << u"IPAPGothic"_s << u"Noto Sans CJK JP"_s;
    font.setFamilies(families);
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
