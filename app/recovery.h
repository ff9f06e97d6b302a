#pragma once

#include "common/questionbox.h"
#include "platform/journal/recoveryjournal.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

class TextBox;
struct TextEdit;

// Keeps the recovery journal of the document in an edit box: each change of the text is
// in the journal before the change returns, from the first change after the document
// was read, started or saved until the window ends the journal.
class DocumentRecovery final : public QObject
{
    Q_OBJECT

public:
    // What the window knows of its document besides the text.
    using StateFunction = std::function<JournalState()>;

    DocumentRecovery(TextBox &box, StateFunction state, const QString &folder,
                     JournalIo io = JournalIo::system(), QObject *parent = nullptr);

    // The changes of the document are saved or given up: the journal goes.
    void discard();
    // Runs `load`, which puts another document into the box: the journal of the present
    // one stays for the next start, and the new one is journaled from its first change.
    void replaceDocument(const std::function<void()> &load);
    // Journals the text as it is now, a document that holds unsaved changes already.
    void journalNow();

    QString journalPath() const { return m_journal.path(); }
    // Runs what is left of the work begun after a save, a New or a read, and waits until
    // the next journal's file is written (for tests and benchmarks).
    void waitUntilPrepared();

signals:
    // The journal could not be written and is given up until the document is saved.
    void failed(const QString &reason);

private:
    void onEdited(const TextEdit &edit);
    void prepareSoon(std::chrono::milliseconds delay = std::chrono::milliseconds(0));
    void prepareAhead();
    void fail();
    // An untitled document typed into and emptied again holds nothing to restore.
    void dropIfEmptyUntitled();

    StateFunction m_state;
    RecoveryJournal m_journal;
    JournalState m_prepared; // what the journal's file prepared holds besides the text
    QTimer m_prepareTimer;
    qint64 m_units = 0; // the length of the text as the box told it
    bool m_loading = false;
    bool m_failed = false;
};

// Whether the document of `state` has no file of its own.
bool isUntitledDocument(const JournalState &state);
