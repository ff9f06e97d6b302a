// Qt's own texts and the View menu's two faces, as a Japanese user sees them.

#include "desktoptests.h"

#include "app/fonts.h"
#include "app/texts.h"
#include "common/questionbox.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTranslator>

using namespace Qt::StringLiterals;

void JapaneseScreensTest::qtTextsFollowTheLocale_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<bool>("translated");
    QTest::addColumn<QString>("yes");
    QTest::addColumn<QString>("cancel");

    QTest::newRow("Japanese") << QLocale(QLocale::Japanese, QLocale::Japan) << true << u"はい(&Y)"_s
                              << u"キャンセル"_s;
    QTest::newRow("C") << QLocale::c() << false << u"&Yes"_s << u"Cancel"_s;
}

void JapaneseScreensTest::qtTextsFollowTheLocale()
{
    QFETCH(QLocale, locale);
    QFETCH(bool, translated);
    QFETCH(QString, yes);
    QFETCH(QString, cancel);

    const std::unique_ptr<QTranslator> translator = installQtTranslations(locale);
    QCOMPARE(translator != nullptr, translated);
    QMessageBox box(QMessageBox::Question, Question::confirmTitle, Texts::unsavedQuestion,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    QCOMPARE(box.button(QMessageBox::Yes)->text(), yes);
    QCOMPARE(box.button(QMessageBox::Cancel)->text(), cancel);
    // The file dialog's own texts come from the same translations.
    QCOMPARE(QCoreApplication::translate("QFileDialog", "Open") != u"Open"_s, translated);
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

static RegisterTest<JapaneseScreensTest> registerJapaneseScreensTest;
