#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

// A question or notice shown in a message box. Yes (or OK) is the default button.
struct Question
{
    enum class Buttons { YesNo, YesNoCancel, Ok };
    enum class Icon { Question, Information, Warning };

    // The title of every question that asks the user to confirm a step.
    static inline const QString confirmTitle = QStringLiteral("確認");

    QString title;
    QString text;
    Buttons buttons = Buttons::Ok;
    Icon icon = Icon::Information;
};

// Shows a question and returns the button chosen (Yes, No, Cancel or Ok);
// closing the box counts as Cancel, or as No where there is no Cancel.
// Windows take one of these so that tests can answer for the user.
using AskFunction = std::function<QMessageBox::StandardButton(QWidget *parent, const Question &)>;

QMessageBox::StandardButton showQuestion(QWidget *parent, const Question &question);

// Shows a notice beside the window without taking the keyboard from it, so that no key
// typed meanwhile goes to the notice; it closes with its button. While one is shown,
// the same notice is not shown again.
void showNotice(QWidget *parent, const Question &notice);
using NoticeFunction = std::function<void(QWidget *parent, const Question &)>;
