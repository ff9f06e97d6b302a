/*
 * Sorts the journals claimed at start-up into restorable ones, unreadable ones and empty untitled
 * ones, which are dropped unasked. The restorable ones go through a loop of questions that ends at
 * the first Yes; the unreadable ones share one message after it. The helpers word these texts, and
 * whatever the user is asked or told goes through the caller's AskFunction.
 */
#include "leftoverjournals.h"

#include "app/mainwindow.h"
#include "app/recovery.h"
#include "app/texts.h"

#include <algorithm>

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
    // A third of the room goes to the start and the rest to the end, where the file name is: 40
    // units, the ellipsis and 79 units make 120.
    qsizetype head = longestShownPath / 3;
    qsizetype tail = longestShownPath - head - 1;
    // A cut inside a surrogate pair would leave half a character, so that side gives up one more
    // unit.
    if (path[head - 1].isHighSurrogate())
        --head;
    if (path[path.size() - tail].isLowSurrogate())
        --tail;
    return path.first(head) + u'…' + path.last(tail);
}

QString documentName(const JournalState &state)
{
    return isUntitledDocument(state) ? Texts::untitledDocument
                                     : shortened(state.title.displayName());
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
        // One arg call fills all three places in a single pass, so a %1 or %2 within a path stays
        // as it is.
        text = Texts::journalUnreadable.arg(problemText(journal.problem()), timeOf(journal),
                                            shortened(journal.path()));
    } else {
        QString list;
        // With 7 journals, 5 are listed and the closing line counts the other 2.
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
    // Both lists only point at what `journals` owns, so that vector has to live until the last
    // question is answered.
    std::vector<LeftoverJournal *> restorable;
    std::vector<const LeftoverJournal *> unreadable;
    for (const auto &journal : journals) {
        if (journal->problem() != LeftoverJournal::Problem::None)
            unreadable.push_back(journal.get());
        else if (journal->state().text.isEmpty() && isUntitledDocument(journal->state()))
            journal->remove();
        else
            restorable.push_back(journal.get());
    }
    for (std::size_t i = 0; i < restorable.size(); ++i) {
        LeftoverJournal &journal = *restorable[i];
        const JournalState &state = journal.state();
        // Read once, so that the note in the question and restoreDocument() work from the same
        // stamp, even if the file changes while the question is open.
        const std::optional<FileStamp> now =
            isUntitledDocument(state) ? std::nullopt : stampOf(state.title);
        QString notes = fileNote(state, now);
        // Of 3 journals, the first question mentions 2 others, the second 1 and the last none.
        if (const std::size_t others = restorable.size() - i - 1; others > 0)
            notes += Texts::restoreOthersWaiting.arg(others);
        const Question question{
            Question::confirmTitle,
            Texts::restoreQuestion.arg(documentName(state), timeOf(journal), notes),
            Question::Buttons::YesNo, Question::Icon::Question};
        // Any answer other than Yes, not just No, removes the journal and moves on to the next.
        if (ask(&window, question) != QMessageBox::Yes) {
            journal.remove();
            continue;
        }
        // A restored document has a journal of its own by now; one that could not be
        // journaled keeps the old one.
        if (window.restoreDocument(state, now))
            journal.remove();
        // Ends the questions even when restoreDocument() returned false; journals not yet asked
        // about are left as they are.
        break;
    }
    if (!unreadable.empty())
        tellUnreadable(window, unreadable, ask);
}
