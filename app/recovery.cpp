#include "recovery.h"

#include "app/mainwindow.h"
#include "app/textbox.h"
#include "app/texts.h"

#include <QScopedValueRollback>
#include <QTextDocument>

#include <algorithm>

DocumentRecovery::DocumentRecovery(TextBox &box, StateFunction state, const QString &folder,
                                   JournalIo io, QObject *parent)
    : QObject(parent), m_box(box), m_state(std::move(state)), m_journal(folder, std::move(io))
{
    connect(&box, &TextBox::contentsChanged, this, &DocumentRecovery::onContentsChange);
}

void DocumentRecovery::discard()
{
    m_journal.remove();
    m_failed = false;
    m_changedFrom = m_changedTo = -1;
}

void DocumentRecovery::replaceDocument(const std::function<void()> &load)
{
    m_journal.close();
    m_failed = false;
    {
        const QScopedValueRollback loading(m_loading, true);
        load();
    }
    m_changedFrom = m_changedTo = -1;
}

void DocumentRecovery::journalNow()
{
    m_changedFrom = m_changedTo = -1;
    startJournal();
}

void DocumentRecovery::onContentsChange(int position, int removed, int added)
{
    if (m_loading || (removed == 0 && added == 0))
        return;
    if (m_changedFrom < 0) {
        m_changedFrom = position;
        m_changedTo = position + added;
    } else {
        // Where the end of the range already changed lies after this change.
        int to = m_changedTo;
        if (to > position)
            to = to >= position + removed ? to + added - removed : position + added;
        m_changedFrom = std::min(m_changedFrom, position);
        m_changedTo = std::max(to, position + added);
    }
    // The box rebuilds its text with undo switched off; the whole is journaled with the
    // change that follows.
    if (!m_box.document()->isUndoRedoEnabled())
        return;
    journalChange();
}

void DocumentRecovery::journalChange()
{
    const int end = m_box.document()->characterCount() - 1;
    const int from = std::clamp(m_changedFrom, 0, end);
    const int to = std::clamp(m_changedTo, from, end);
    m_changedFrom = m_changedTo = -1;
    if (m_failed)
        return;
    if (!m_journal.isOpen()) {
        startJournal();
        return;
    }
    // Only the changed range is read from the box; what lies around it is as it was.
    const QString inserted = m_box.textBetween(from, to);
    const qint64 units = m_box.characterCount();
    const qint64 removed = m_units - (units - inserted.size());
    const bool written = m_journal.recordEdit(m_box.unitsBefore(from), removed, inserted);
    m_units = units;
    if (!written) {
        m_failed = true;
        emit failed(m_journal.error());
    } else if (m_journal.wantsSnapshot()) {
        startJournal();
    }
}

void DocumentRecovery::startJournal()
{
    JournalState state = m_state();
    state.text = m_box.text();
    m_units = state.text.size();
    if (!m_journal.start(state)) {
        m_failed = true;
        emit failed(m_journal.error());
    }
}

namespace {

QString documentName(const JournalState &state)
{
    const QString shown = state.title.displayName();
    return shown.startsWith(Texts::untitled) ? Texts::untitledDocument : shown;
}

QString problemText(LeftoverJournal::Problem problem)
{
    switch (problem) {
    case LeftoverJournal::Problem::NewerFormat:
        return Texts::journalNewer;
    case LeftoverJournal::Problem::Unsafe:
        return Texts::journalUnsafe;
    default:
        return Texts::journalDamaged;
    }
}

} // namespace

void offerLeftoverJournal(MainWindow &window, const QString &folder, const FilePath &argumentText,
                          const AskFunction &ask)
{
    const std::unique_ptr<LeftoverJournal> journal = claimLeftoverJournal(folder, argumentText);
    if (!journal)
        return;
    const QString time = journal->lastChange().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    if (journal->problem() != LeftoverJournal::Problem::None) {
        ask(&window,
            {Texts::errorTitle,
             Texts::journalUnreadable.arg(problemText(journal->problem()), time, journal->path()),
             Question::Buttons::Ok, Question::Icon::Warning});
        return;
    }
    const Question question{Question::confirmTitle,
                            Texts::restoreQuestion.arg(documentName(journal->state()), time),
                            Question::Buttons::YesNo, Question::Icon::Question};
    // A restored document has a journal of its own by now.
    if (ask(&window, question) != QMessageBox::Yes || window.restoreDocument(journal->state()))
        journal->remove();
}
