// Qt's own texts and the View menu's two faces, as a Japanese user sees them.

#include "desktoptests.h"

#include "app/fonts.h"
#include "app/texts.h"
#include "common/questionbox.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFont>
#include <QFontInfo>
#include <QImage>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTranslator>

using namespace Qt::StringLiterals;

void JapaneseScreensTest::qtTextsAreJapaneseInEveryLocale_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::newRow("Japanese") << QLocale(QLocale::Japanese, QLocale::Japan);
    QTest::newRow("C") << QLocale::c();
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany);
}

void JapaneseScreensTest::qtTextsAreJapaneseInEveryLocale()
{
    QFETCH(QLocale, locale);
    const QLocale before;
    QLocale::setDefault(locale);
    const std::unique_ptr<QTranslator> translator = installQtTranslations();
    QLocale::setDefault(before);
    QVERIFY(translator);
    QMessageBox box(QMessageBox::Question, Question::confirmTitle, Texts::unsavedQuestion,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    QCOMPARE(box.button(QMessageBox::Yes)->text(), u"はい(&Y)"_s);
    QCOMPARE(box.button(QMessageBox::No)->text(), u"いいえ(&N)"_s);
    QCOMPARE(box.button(QMessageBox::Cancel)->text(), u"キャンセル"_s);
    // The file dialog's own texts come from the same translations.
    QCOMPARE(QCoreApplication::translate("QFileDialog", "Open"), u"開く"_s);
}

void JapaneseScreensTest::viewMenuFacesMapToJapaneseFonts_data()
{
    QTest::addColumn<QString>("face");
    QTest::addColumn<QString>("family");

    // The IPA P fonts have the metrics of the two Windows faces.
    QTest::newRow("gothic") << Texts::gothicFace << u"IPAPGothic"_s;
    QTest::newRow("mincho") << Texts::minchoFace << u"IPAPMincho"_s;
}

void JapaneseScreensTest::viewMenuFacesMapToJapaneseFonts()
{
    QFETCH(QString, face);
    QFETCH(QString, family);
    installJapaneseFonts();
    QCOMPARE(QFontInfo(QFont(face, 12)).family(), family);
}

// The menu titles, kanji and kana, Latin letters and digits, as the interface font draws them.
static QImage drawnWith(const QFont &font)
{
    QImage image(400, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic,
                     u"ファイル(&F) 吾輩は猫である。Abc é 123"_s);
    return image;
}

void JapaneseScreensTest::interfaceFontDrawsAsTheWholeList_data()
{
    QTest::addColumn<QString>("system");
    QTest::addColumn<bool>("setAgain");

    const struct
    {
        const char *name;
        QString family;
    } systems[] = {
        {"generic", u"Sans Serif"_s},
        {"generic fixed", u"Monospace"_s},
        {"installed", u"DejaVu Sans"_s},
        {"not installed", u"No Such Family"_s},
    };
    for (const auto &system : systems) {
        QTest::newRow(system.name) << system.family << false;
        // As qt6ct sets its font again once the program runs.
        QTest::addRow("%s, set again after the start", system.name) << system.family << true;
    }
}

// The interface font draws exactly as the system font followed by the Japanese families.
void JapaneseScreensTest::interfaceFontDrawsAsTheWholeList()
{
    QFETCH(QString, system);
    QFETCH(bool, setAgain);
    const QFont saved = QApplication::font();
    QApplication::setFont(QFont(system, 9));
    installJapaneseFonts();
    if (setAgain)
        QApplication::setFont(QFont(system, 9));
    const QFont interfaceFont = QApplication::font();
    QApplication::setFont(saved);

    QFont wholeList(system, 9);
    wholeList.setFamilies({system, u"IPAPGothic"_s, u"Noto Sans CJK JP"_s});
    QCOMPARE(drawnWith(interfaceFont), drawnWith(wholeList));
}

static RegisterTest<JapaneseScreensTest> registerJapaneseScreensTest;
