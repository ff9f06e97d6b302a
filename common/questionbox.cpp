/*
 * Turns a question into a modal message box, waits for the user and returns the standard button
 * chosen. The question's icon and button set are mapped to their Qt counterparts before the box
 * runs.
 */
#include "questionbox.h"

QMessageBox::StandardButton showQuestion(QWidget *parent, const Question &question)
{
    QMessageBox box(parent);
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
        // Escape and the title bar's close box give the escape button, so dismissing the question
        // never counts as Yes.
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
    box.exec();
    // With no clicked button this yields NoButton, and the fallback below answers with the refusal
    // that suits the button set.
    const auto chosen = box.standardButton(box.clickedButton());
    if (chosen != QMessageBox::NoButton)
        return chosen;
    return question.buttons == Question::Buttons::YesNo ? QMessageBox::No : QMessageBox::Cancel;
}
