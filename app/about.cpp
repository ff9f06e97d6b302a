/*
 * Builds a dialog from widgets at fixed pixel positions, without a layout. Each widget has the
 * dialog as its parent, so Qt deletes it along with the dialog. The frame is set once the widgets
 * are placed, and the dialog is then centred on the primary screen rather than over its parent.
 */
#include "about.h"

#include "app/texts.h"
#include "common/dialogframe.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

using namespace Qt::StringLiterals;

namespace {

QLabel *picture(QWidget *parent, const char *name, const QString &resource, QSize size,
                QRect geometry)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    // Through QIcon, which takes the @2x picture on a screen scaled to 200 %.
    label->setPixmap(QIcon(resource).pixmap(size, parent->devicePixelRatioF()));
    label->setGeometry(geometry);
    return label;
}

} // namespace

About::About(QWidget *parent) : QDialog(parent)
{
    setObjectName(u"About"_s);
    setWindowTitle(u"version情報"_s);
    setWindowIcon(QIcon(u":/tessera/icon-32.png"_s));

    picture(this, "Image1", u":/tessera/icon-32.png"_s, QSize(32, 32), QRect(12, 12, 32, 32));

    auto *name = new QLabel(Texts::programName, this);
    name->setObjectName(u"Label1"_s);
    QFont mincho(Texts::minchoFace, 12);
    mincho.setWeight(QFont::Normal);
    name->setFont(mincho);
    name->setGeometry(56, 12, 200, 32);

    auto *line = new QLabel(u"this program is text editer softwere."_s, this);
    line->setObjectName(u"Label4"_s);
    line->setGeometry(12, 70, 293, 24);

    auto *note = new QLabel(this);
    note->setObjectName(u"Label3"_s);
    note->setGeometry(12, 128, 200, 24);

    auto *ok = new QPushButton(u"OK"_s, this);
    ok->setObjectName(u"ok"_s);
    ok->setGeometry(226, 126, 79, 27);
    // Enter presses this button.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    // The label is two pixels larger each way than the picture, which leaves room for the
    // one-pixel frame set below.
    QLabel *banner = picture(this, "Image2", u":/tessera/banner.png"_s, QSize(200, 40),
                             QRect(104, 166, 202, 42));
    banner->setFrameStyle(QFrame::Box | QFrame::Plain);
    banner->setLineWidth(1);

    // 4755 x 3270 twips.
    setFixedDialogFrame(*this, QSize(317, 218));
    ok->setFocus();
    // Both centres are subtracted to get the top left corner, so the dialog must already have its
    // final size. A 317 x 218 dialog on a free area of 1920 x 1080 at the origin moves to (801,
    // 431).
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}
