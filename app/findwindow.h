#pragma once

#include "common/questionbox.h"
#include "common/textsearch.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QGridLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class TextBox;

// What the find window holds for the rest of the run, also across the document windows
// that New puts in the place of one another.
struct FindMemory
{
    QString search;
    QString replacement;
    SearchOptions options;
    bool wrap = true;
};

// The document window's find window, modeless, in two forms: 検索 finds, 置換 also
// replaces. It lives as long as the document window, so that its search text and options
// are kept for the run. While it shows, every match in the lines the edit box shows is
// marked, and it tells which match is selected of how many ("3 / 17"); the count is made
// a slice at a time between the user's events, so that typing never waits for it.
class FindWindow final : public QDialog
{
    Q_OBJECT

public:
    enum class Form { Find, Replace };

    // Starts as `memory` says and keeps it up to date; without one, as at a first start.
    FindWindow(TextBox &box, AskFunction ask, QWidget *parent = nullptr,
               std::shared_ptr<FindMemory> memory = {});
    ~FindWindow() override;

    // Shows the window in `form`, its search text the selection's first line when there
    // is one, else the last search, all selected and with the focus.
    void open(Form form);
    Form form() const { return m_form; }

    // Finds the next or previous match and selects it; with no search text yet, opens
    // the window. Tells the user when there is none. True when one was found.
    bool findNext();
    bool findPrevious();
    // Replaces the selected match, if the selection is one, and finds the next.
    void replaceNext();
    // Replaces every match with one edit and says how many.
    void replaceAll();

    // Where another view than the edit box shows the document positions [from, to), in
    // global coordinates, so that the window keeps clear of a match there; an empty
    // rectangle when that view does not show the text. Without one, the box says where.
    using MatchPlace = std::function<QRect(int from, int to)>;
    void setMatchPlace(MatchPlace place) { m_matchPlace = std::move(place); }

    // The count as shown: "3 / 17", "? / 17", or "…" while it is made.
    QString countText() const;
    // Makes the rest of the count at once (for tests and the benchmarks).
    void finishCount();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void createControls();
    void recall();
    void remember();
    void setForm(Form form);
    SearchOptions options() const;
    QString pattern() const;
    // The search text or an option changed: marks and count start again.
    void searchChanged();
    void documentChanged();
    const SearchText &snapshot();
    // False after telling the user what is wrong with the search.
    bool searchIsUsable();
    bool find(bool forwards);
    void select(const TextSpan &match);
    void keepClearOf(const TextSpan &match);
    void tellNotFound();
    void tell(const QString &text, Question::Icon icon);

    void startCount();
    void countSlice();
    void showCount();

    TextBox &m_box;
    AskFunction m_ask;
    std::shared_ptr<FindMemory> m_memory;
    Form m_form = Form::Find;

    QLabel *lblFind = nullptr;
    QPlainTextEdit *txtFind = nullptr;
    QLabel *lblReplace = nullptr;
    QPlainTextEdit *txtReplace = nullptr;
    QCheckBox *chkCase = nullptr;
    QCheckBox *chkWidth = nullptr;
    QCheckBox *chkKana = nullptr;
    QCheckBox *chkRegex = nullptr;
    QCheckBox *chkWrap = nullptr;
    QPushButton *cmdNext = nullptr;
    QPushButton *cmdPrevious = nullptr;
    QPushButton *cmdReplace = nullptr;
    QPushButton *cmdReplaceAll = nullptr;
    QPushButton *cmdClose = nullptr;
    QLabel *lblCount = nullptr;

    std::shared_ptr<const TextSearch> m_search;
    // The document as last searched, and shared with the count; none once edited.
    std::shared_ptr<const SearchText> m_text;
    TextSpan m_lastFound;
    MatchPlace m_matchPlace;

    // The count: the matches found so far in `m_countText`, and where it goes on from.
    QTimer *m_countTimer = nullptr;
    QTimer *m_recountTimer = nullptr;
    std::shared_ptr<const TextSearch> m_countSearch;
    std::shared_ptr<const SearchText> m_countText;
    qsizetype m_countFrom = 0;
    TextSpan m_countLast;
    struct KeptMatch
    {
        quint32 start;
        quint32 length;
    };
    std::vector<KeptMatch> m_matches;
    qsizetype m_matchCount = 0;
    bool m_counted = false;
};
