#include "documentsession.h"

#include "app/findwindow.h"

DocumentSession::DocumentSession(Ini ini, FilePath argumentText, DocumentPrompts prompts)
    : m_ini(std::move(ini)), m_prompts(std::move(prompts)),
      m_findMemory(std::make_shared<FindMemory>())
{
    open(argumentText);
}

DocumentSession::~DocumentSession()
{
    delete m_window;
}

void DocumentSession::open(const FilePath &argumentText)
{
    m_window = new MainWindow(m_ini, argumentText, m_prompts);
    m_window->shareFindMemory(m_findMemory);
    m_window->setAttribute(Qt::WA_DeleteOnClose);
    if (!m_recoveryFolder.isEmpty())
        m_window->keepRecoveryJournal(m_recoveryFolder);
    connect(m_window, &MainWindow::renewRequested, this, &DocumentSession::renew);
    connect(m_window, &MainWindow::exitRequested, this, &DocumentSession::exitRequested);
    m_window->show();
}

void DocumentSession::keepRecoveryJournals(const QString &folder)
{
    m_recoveryFolder = folder;
    m_window->keepRecoveryJournal(folder);
}

void DocumentSession::renew()
{
    // The old window has asked its question and shut down; it goes without closing, so
    // the application does not take it for the last window. The new one starts as a
    // start without a file does: empty and untitled.
    QPointer<MainWindow> old = m_window;
    open(FilePath());
    old->hide();
    old->deleteLater();
}
