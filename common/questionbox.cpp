#include "questionbox.h"

#include "common/dialogframe.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QLayout>

namespace {

// QMessageBox fixes its size at what its layout needs each time it lays itself out, with
// no thought for the title bar: a short text gives a box too narrow for its title. The
// row of buttons spans the box, so its least width makes the layout, and the box, as
// wide as the title needs.
void makeRoomForTitle(QMessageBox &box)
{
    auto *buttons = box.findChild<QDialogButtonBox *>();
    if (!buttons || !box.layout())
        return;
    const QMargins around = box.contentsMargins() + box.layout()->contentsMargins();
    buttons->setMinimumWidth(titleBarWidth(box.windowTitle(), box.font()) - around.left() -
                             around.right());
}

void setUp(QMessageBox &box, const Question &question)
{
    box.setWindowTitle(question.title);
    box.setText(question.text);
    switch (question.icon) {
    case Question::Icon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case Question::Icon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case Question::Icon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    }
    switch (question.buttons) {
    case Question::Buttons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
        break;
    case Question::Buttons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    case Question::Buttons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    }
    makeRoomForTitle(box);
}

} // namespace

QMessageBox::StandardButton showQuestion(QWidget *parent, const Question &question)
{
    QMessageBox box(parent);
    setUp(box, question);
    box.exec();
    const auto chosen = box.standardButton(box.clickedButton());
    if (chosen != QMessageBox::NoButton)
        return chosen;
    return question.buttons == Question::Buttons::YesNo ? QMessageBox::No : QMessageBox::Cancel;
}

void showNotice(QWidget *parent, const Question &notice)
{
    // One notice of a kind at a time: a second one would only repeat it.
    const QString name = QStringLiteral("notice ") + notice.title + notice.text;
    if (parent && parent->findChild<QMessageBox *>(name, Qt::FindDirectChildrenOnly))
        return;
    auto *box = new QMessageBox(parent);
    box->setObjectName(name);
    setUp(*box, notice);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setAttribute(Qt::WA_ShowWithoutActivating);
    box->setWindowModality(Qt::NonModal);
    box->setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    for (QAbstractButton *button : box->buttons())
        button->setFocusPolicy(Qt::NoFocus);
    box->show();
}
