#pragma once

#include "app/documentfile.h"
#include "common/questionbox.h"
#include "settings/ini.h"

#include <QMainWindow>

class QLabel;
class TextBox;

// The document window `main`: the edit box `Text`, the status labels `title` (the
// document's path) and `txtlong` (its character count), the menus, and the document's
// start-up and shut-down.
class MainWindow final : public QMainWindow
{
    Q_OBJECT

public:
    // `argumentText` is the command line after the program's name, taken whole.
    MainWindow(const Ini &ini, QString argumentText, AskFunction ask, QWidget *parent = nullptr);
    ~MainWindow() override;

    TextBox *textBox() const { return Text; }
    QString documentPath() const;
    void setDocumentPath(const QString &path);
    bool isUntitled() const;

    // Fills the edit box from the file at `path`. On success the modified flag is clear;
    // otherwise nothing changes and the result says why.
    DocumentFile ReadDocumentFile(const QString &path);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    void placeControls();
    void startUp();
    void shutDown();
    void showCount();
    void centreOnScreen();
    QAction *item(const char *name) const;

    Ini m_ini;
    QString m_argumentText;
    AskFunction m_ask;

    TextBox *Text = nullptr;
    QLabel *title = nullptr;
    QLabel *txtlong = nullptr;

    // How the document was read, so that saving writes it back the same way.
    DocumentEncoding m_encoding = DocumentEncoding::Cp932;
    qint64 m_cutFileSize = 0; // size of the file the text was cut from; 0 when whole
};
