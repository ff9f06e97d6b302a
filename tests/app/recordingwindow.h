#pragma once

#include "app/mainwindow.h"
#include "app/textbox.h"

#include <QAction>
#include <QTemporaryDir>

// A document window in a folder of its own, whose every question is recorded and
// answered OK.
struct RecordingWindow
{
    QTemporaryDir folder;
    QList<Question> asked;
    MainWindow window{Ini(folder.path()),
                      FilePath(),
                      {[this](QWidget *, const Question &question) {
                           asked << question;
                           return QMessageBox::Ok;
                       },
                       {}}};
    TextBox &box = *window.textBox();

    QAction *item(const char *name)
    {
        return window.findChild<QAction *>(QString::fromLatin1(name));
    }
    void run(const char *name) { item(name)->trigger(); }
};
