#pragma once

#include "app/mainwindow.h"
#include "app/textbox.h"

#include <QAction>
#include <QLabel>

// Answers for the user: each question gets the next answer (Yes when they run out), and
// each file dialog the next path ("" = cancelled). Notices count as questions asked.
struct ScriptedUser
{
    QList<QMessageBox::StandardButton> answers;
    QList<FilePath> paths;
    QList<std::optional<DocumentEncoding>> encodings; // beside the paths; none: 自動判定
    QList<Question> asked;
    QList<ComdlgFile::Mode> dialogs;

    DocumentPrompts prompts()
    {
        return {[this](QWidget *, const Question &question) {
                    asked << question;
                    return answers.isEmpty() ? QMessageBox::Yes : answers.takeFirst();
                },
                [this](QWidget *, ComdlgFile::Mode mode) {
                    dialogs << mode;
                    const std::optional<DocumentEncoding> encoding =
                        encodings.isEmpty() ? std::nullopt : encodings.takeFirst();
                    return ChosenFile(paths.isEmpty() ? FilePath() : paths.takeFirst(), encoding);
                },
                [this](QWidget *, const Question &notice) { asked << notice; }};
    }
};

inline QList<FilePath> files(std::initializer_list<QString> paths)
{
    QList<FilePath> result;
    for (const QString &path : paths)
        result << FilePath::fromText(path);
    return result;
}

inline void run(MainWindow &window, const char *item)
{
    window.findChild<QAction *>(QString::fromLatin1(item))->trigger();
}

inline QString titleOf(const MainWindow &window)
{
    return window.findChild<QLabel *>(QStringLiteral("title"))->text();
}

inline void type(MainWindow &window, const QString &text)
{
    // An empty selection behind the last character makes the new text follow the old instead of
    // replacing what was selected.
    window.textBox()->setSelection(window.textBox()->characterCount(), 0);
    window.textBox()->replaceSelection(text);
}
