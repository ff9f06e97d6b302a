#include "recovery.h"

#include "app/textbox.h"
#include "app/texts.h"

#include <QScopedValueRollback>

#include <algorithm>

bool isUntitledDocument(const JournalState &state)
{
    return state.title.displayName().startsWith(Texts::untitled);
}

DocumentRecovery::DocumentRecovery(TextBox &box, StateFunction state, const QString &folder,
                                   JournalIo io, QObject *parent)
    : QObject(parent), m_state(std::move(state)), m_journal(folder, std::move(io)),
      m_units(box.characterCount())
{
    // The journal's copy of the text starts from the box's text; the box tells every edit
    // from here on.
    m_journal.followText(box.text());
    connect(&box, &TextBox::edited, this, &DocumentRecovery::onEdited);
    m_prepareTimer.setSingleShot(true);
    connect(&m_prepareTimer, &QTimer::timeout, this, &DocumentRecovery::prepareAhead);
    // Once the window is up: a start-up does not wait for the snapshot's thread.
    prepareSoon(std::chrono::milliseconds(250));
}

void DocumentRecovery::discard()
{
    m_journal.remove();
    m_failed = false;
    prepareSoon();
}

void DocumentRecovery::replaceDocument(const std::function<void()> &load)
{
    m_journal.close();
    m_failed = false;
    {
        const QScopedValueRollback loading(m_loading, true);
        load();
    }
    prepareSoon();
}

void DocumentRecovery::journalNow()
{
    const JournalState state = m_state();
    // An untitled document that is empty holds nothing to restore yet.
    if (!m_journal.isOpen() && m_units == 0 && isUntitledDocument(state))
        return;
    if (!m_journal.prepare(state) || !m_journal.startPrepared())
        fail();
}

// The next journal's snapshot is written in the background while the user reads the
// document, so that the first change after a save, a New or an Open waits for nothing;
// it is begun once the window has settled what it knows of the document.
void DocumentRecovery::prepareSoon(std::chrono::milliseconds delay)
{
    m_prepareTimer.start(delay);
}

void DocumentRecovery::prepareAhead()
{
    m_prepareTimer.stop();
    if (m_failed || m_journal.isOpen() || m_journal.isPreparing())
        return;
    // A failure is told at the first change, which tries again.
    m_prepared = m_state();
    m_journal.prepare(m_prepared);
}

void DocumentRecovery::waitUntilPrepared()
{
    if (m_prepareTimer.isActive())
        prepareAhead();
    m_journal.waitUntilPrepared();
}

void DocumentRecovery::onEdited(const TextEdit &edit)
{
    m_units += edit.inserted.size() - edit.removed;
    if (m_loading || m_failed) {
        m_journal.followEdit(edit.position, edit.removed, edit.inserted);
        return;
    }
    if (edit.removed == 0 && edit.inserted.isEmpty())
        return;
    if (!m_journal.isOpen()) {
        const JournalState state = m_state();
        if (m_units == 0 && isUntitledDocument(state)) {
            m_journal.followEdit(edit.position, edit.removed, edit.inserted);
            return;
        }
        // The file prepared holds the document as it is before this edit, unless the
        // window's knowledge of it changed since.
        if (!m_journal.isPreparing() || state != m_prepared) {
            m_prepared = state;
            if (!m_journal.prepare(state)) {
                fail();
                return;
            }
        }
    }
    if (!m_journal.recordEdit(edit.position, edit.removed, edit.inserted)) {
        fail();
        return;
    }
    if (m_journal.wantsNextFile() && !m_journal.prepare(m_state())) {
        fail();
        return;
    }
    // Looked at once the edit is over: replacing the whole text empties it first.
    if (m_units == 0)
        QMetaObject::invokeMethod(this, &DocumentRecovery::dropIfEmptyUntitled,
                                  Qt::QueuedConnection);
}

void DocumentRecovery::fail()
{
    m_failed = true;
    emit failed(m_journal.error());
}

void DocumentRecovery::dropIfEmptyUntitled()
{
    if (m_units == 0 && isUntitledDocument(m_state())) {
        m_journal.remove();
        prepareSoon();
    }
}
