#include "fonts.h"

#include "app/texts.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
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

// `font` with the Japanese families after its own: kanji and kana look different in
// Chinese fonts, so Japanese ones draw every character the interface font lacks.
QFont withJapaneseFamilies(QFont font)
{
    QStringList families = font.families();
    if (families.isEmpty())
        families << font.family();
    for (const QString &japanese : {u"IPAPGothic"_s, u"Noto Sans CJK JP"_s}) {
        if (!families.contains(japanese, Qt::CaseInsensitive))
            families << japanese;
    }
    font.setFamilies(withoutGenericLeaders(families));
    return font;
}

void completeApplicationFont()
{
    const QFont font = QApplication::font();
    const QFont complete = withJapaneseFamilies(font);
    if (complete.families() != font.families())
        QApplication::setFont(complete);
}

// Completes the interface font again whenever it is set anew. A platform theme sets it
// after the program has started: qt6ct applies its font from the program's first pass
// through the event loop, once the document window is built and sized for the menu bar
// in the completed font, and again whenever its settings change.
class KeepJapaneseFamilies final : public QObject
{
public:
    explicit KeepJapaneseFamilies(QObject *application) : QObject(application)
    {
        application->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parent() && event->type() == QEvent::ApplicationFontChange)
            completeApplicationFont();
        return false;
    }
};

} // namespace

void installJapaneseFonts()
{
    // Metric-compatible stand-ins first, then the common Japanese families.
    QFont::insertSubstitutions(Texts::gothicFace,
                               {u"IPAPGothic"_s, u"Noto Sans CJK JP"_s, u"sans-serif"_s});
    QFont::insertSubstitutions(Texts::minchoFace,
                               {u"IPAPMincho"_s, u"Noto Serif CJK JP"_s, u"serif"_s});

    completeApplicationFont();
    static QPointer<KeepJapaneseFamilies> keeper;
    if (!keeper)
        keeper = new KeepJapaneseFamilies(qApp);
}

std::unique_ptr<QTranslator> installQtTranslations()
{
    // qtbase holds the texts of every Qt widget and dialog this program shows.
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QLocale(QLocale::Japanese, QLocale::Japan), u"qtbase"_s, u"_"_s,
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator.get()))
        return nullptr;
    return translator;
}
