#pragma once

#include "app/mainwindow.h"

#include <QObject>
#include <QPointer>

// Keeps the one document window of a run: shows it, puts a fresh one in its place on
// New, and ends the program on Exit.
class DocumentSession final : public QObject
{
    Q_OBJECT

public:
    DocumentSession(Ini ini, FilePath argumentText, DocumentPrompts prompts = {});
    ~DocumentSession() override;

    MainWindow *window() const { return m_window; }
    // Every document window from now on journals its document in `folder`.
    void keepRecoveryJournals(const QString &folder);

signals:
    // Exit ended the program; the application leaves its event loop.
    void exitRequested();

private:
    void open(const FilePath &argumentText);
    void renew();

    Ini m_ini;
    DocumentPrompts m_prompts;
    QPointer<MainWindow> m_window;
    QString m_recoveryFolder; // empty: no journal
    // The find window's text and options, which every window of the run starts from.
    std::shared_ptr<FindMemory> m_findMemory;
};
