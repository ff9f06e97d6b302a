#include "recovery.h"

#include "app/mainwindow.h"
#include "app/textbox.h"
#include "app/texts.h"

#include <QScopedValueRollback>

#include <algorithm>

namespace {

bool isUntitled(const JournalState &state)
{
    return state.title.displayName().startsWith(Texts::untitled);
}

} // namespace

DocumentRecovery::DocumentRecovery(TextBox &box, StateFunction state, const QString &folder,
                                   JournalIo io, QObject *parent)
    : QObject(parent), m_state(std::move(state)), m_journal(folder, std::move(io)),
      m_units(box.characterCount())
{
    // The journal's copy of the text starts from the box's text; the box tells every edit
    // from here on.
    m_journal.followText(box.text());
    connect(&box, &TextBox::edited, this, &DocumentRecovery::onEdited);
    prepareSoon();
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
    if (!m_journal.isOpen() && m_units == 0 && isUntitled(state))
        return;
    if (!m_journal.prepare(state) || !m_journal.startPrepared())
        fail();
}

// The next journal's snapshot is written in the background while the user reads the
// document, so that the first change after a save, a New or an Open waits for nothing;
// it is begun once the window has settled what it knows of the document.
void DocumentRecovery::prepareSoon()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_failed || m_journal.isOpen() || m_journal.isPreparing())
                return;
            // A failure is told at the first change, which tries again.
            m_prepared = m_state();
            m_journal.prepare(m_prepared);
        },
        Qt::QueuedConnection);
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
        if (m_units == 0 && isUntitled(state)) {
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
    if (m_journal.wantsSnapshot() && !m_journal.prepare(m_state())) {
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
    if (m_units == 0 && isUntitled(m_state())) {
        m_journal.remove();
        prepareSoon();
    }
}

namespace {

// Paths longer than this are shown with their middle left out; the whole path shows in the
// window's title and its file information once the document is restored.
constexpr qsizetype longestShownPath = 120;
// Of the journals that cannot be restored, so many are listed.
constexpr std::size_t unreadableListed = 5;

QString shortened(const QString &path)
{
    if (path.size() <= longestShownPath)
        return path;
    qsizetype head = longestShownPath / 3;
    qsizetype tail = longestShownPath - head - 1;
    if (path[head - 1].isHighSurrogate())
        --head;
    if (path[path.size() - tail].isLowSurrogate())
        --tail;
    return path.first(head) + u'…' + path.last(tail);
}

QString documentName(const JournalState &state)
{
    return isUntitled(state) ? Texts::untitledDocument : shortened(state.title.displayName());
}

QString timeOf(const LeftoverJournal &journal)
{
    return journal.lastChange().isValid()
               ? journal.lastChange().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"))
               : Texts::journalTimeUnknown;
}

QString problemText(LeftoverJournal::Problem problem)
{
    switch (problem) {
    case LeftoverJournal::Problem::NewerFormat:
        return Texts::journalNewer;
    case LeftoverJournal::Problem::Unsafe:
        return Texts::journalUnsafe;
    case LeftoverJournal::Problem::NotAFile:
        return Texts::journalNotAFile;
    default:
        return Texts::journalDamaged;
    }
}

// What the question says of the document's file: changed or gone since the document
// read or saved it.
QString fileNote(const JournalState &state, const std::optional<FileStamp> &now)
{
    if (!state.fileAsRead || now == state.fileAsRead)
        return {};
    return now ? Texts::restoreFileChanged : Texts::restoreFileGone;
}

void tellUnreadable(MainWindow &window, const std::vector<const LeftoverJournal *> &journals,
                    const AskFunction &ask)
{
    QString text;
    if (journals.size() == 1) {
        const LeftoverJournal &journal = *journals.front();
        text = Texts::journalUnreadable.arg(problemText(journal.problem()), timeOf(journal),
                                            shortened(journal.path()));
    } else {
        QString list;
        const std::size_t listed = std::min(journals.size(), unreadableListed);
        for (std::size_t i = 0; i < listed; ++i)
            list += Texts::journalUnreadableItem.arg(shortened(journals[i]->path()),
                                                     problemText(journals[i]->problem()),
                                                     timeOf(*journals[i]));
        if (journals.size() > listed)
            list += Texts::journalsNotListed.arg(journals.size() - listed);
        text = Texts::journalsUnreadable.arg(QString::number(journals.size()), list);
    }
    ask(&window, {Texts::errorTitle, text, Question::Buttons::Ok, Question::Icon::Warning});
}

} // namespace

void offerLeftoverJournal(MainWindow &window, const QString &folder, const FilePath &argumentText,
                          const AskFunction &ask)
{
    const auto journals = claimLeftoverJournals(folder, argumentText);
    std::vector<LeftoverJournal *> restorable;
    std::vector<const LeftoverJournal *> unreadable;
    for (const auto &journal : journals) {
        if (journal->problem() != LeftoverJournal::Problem::None)
            unreadable.push_back(journal.get());
        else if (journal->state().text.isEmpty() && isUntitled(journal->state()))
            journal->remove();
        else
            restorable.push_back(journal.get());
    }
    for (std::size_t i = 0; i < restorable.size(); ++i) {
        LeftoverJournal &journal = *restorable[i];
        const JournalState &state = journal.state();
        const std::optional<FileStamp> now =
            isUntitled(state) ? std::nullopt : stampOf(state.title);
        QString notes = fileNote(state, now);
        if (const std::size_t others = restorable.size() - i - 1; others > 0)
            notes += Texts::restoreOthersWaiting.arg(others);
        const Question question{
            Question::confirmTitle,
            Texts::restoreQuestion.arg(documentName(state), timeOf(journal), notes),
            Question::Buttons::YesNo, Question::Icon::Question};
        if (ask(&window, question) != QMessageBox::Yes) {
            journal.remove();
            continue;
        }
        // A restored document has a journal of its own by now; one that could not be
        // journaled keeps the old one.
        if (window.restoreDocument(state, now))
            journal.remove();
        break;
    }
    if (!unreadable.empty())
        tellUnreadable(window, unreadable, ask);
}
