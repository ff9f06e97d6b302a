/*
 * Fills ten line edits with the stored phrases and, on saving, checks all of them before it writes
 * any. The constructor keeps what it read in m_loaded, and save() hands that to savePhrases beside
 * the current texts, to be compared slot by slot. Loading, checking and saving all take their slot
 * order from boxes().
 */
#include "usdicset.h"
#include "ui_usdicset.h"

#include "common/accessibility.h"
#include "common/dialogframe.h"
#include "ini.h"
#include "phrases.h"
#include "settingstexts.h"

#include <limits>

namespace {
constexpr QSize clientSize(290, 270);

// Appends the characters of `more` that `list` does not hold yet.
void addEachOnce(QString *list, const QString &more)
{
    for (qsizetype i = 0; i < more.size();) {
        // A surrogate pair is one character of two code units, so its halves are not listed apart.
        // A high surrogate at the very end has no partner and counts as one unit.
        const qsizetype width = more[i].isHighSurrogate() && i + 1 < more.size() ? 2 : 1;
        const QStringView character = QStringView(more).sliced(i, width);
        if (!list->contains(character))
            *list += character;
        i += width;
    }
}
} // namespace

usDicset::usDicset(const Ini &ini, AskFunction ask, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::usDicset>()), m_ini(ini), m_ask(std::move(ask))
{
    ui->setupUi(this);
    setWindowTitle(SettingsTexts::usDicsetCaption);
    ui->Command1->setText(SettingsTexts::usDicsetSave);
    ui->Command2->setText(SettingsTexts::usDicsetCancel);
    // Enter in a box neither saves nor throws the edits away.
    for (QPushButton *button : {ui->Command1, ui->Command2})
        button->setAutoDefault(false);

    m_loaded = readPhrases(m_ini);
    const auto edits = boxes();
    for (std::size_t slot = 0; slot < edits.size(); ++slot) {
        // QLineEdit holds 32767 characters by default and cuts the rest; without that limit a long
        // paste stays whole.
        edits[slot]->setMaxLength(std::numeric_limits<int>::max());
        edits[slot]->setText(m_loaded[slot]);
        nameControl(*edits[slot], SettingsTexts::usDicsetSlotName.arg(slot + 1));
    }

    connect(ui->Command1, &QPushButton::clicked, this, &usDicset::save);
    connect(ui->Command2, &QPushButton::clicked, this, &usDicset::reject);
    setFixedDialogFrame(*this, clientSize);
}

usDicset::~usDicset() = default;

void usDicset::save()
{
    Phrases phrases;
    const auto edits = boxes();
    QString unstorable;
    QLineEdit *firstUnstorable = nullptr;
    for (std::size_t slot = 0; slot < edits.size(); ++slot) {
        phrases[slot] = edits[slot]->text();
        addEachOnce(&unstorable, m_ini.unstorableCharacters(phrases[slot]));
        // `unstorable` gathers over all boxes, so it first becomes non-empty at the first box at
        // fault. Later boxes only add characters to the message.
        if (!firstUnstorable && !unstorable.isEmpty())
            firstUnstorable = edits[slot];
    }
    // Data.ini would refuse such a phrase and keep the old one behind the user's back;
    // nothing is written until every phrase can be kept as typed.
    if (firstUnstorable) {
        m_ask(this,
              {SettingsTexts::usDicsetCaption, SettingsTexts::unstorableCharacters.arg(unstorable),
               Question::Buttons::Ok, Question::Icon::Warning});
        firstUnstorable->setFocus();
        return;
    }
    savePhrases(m_ini, phrases, m_loaded);
    accept();
}

// Element 0 is Text1, the box of slot 1. Another order here would show the phrases, and their
// accessible names, in the wrong boxes.
std::array<QLineEdit *, 10> usDicset::boxes() const
{
    return {ui->Text1, ui->Text2, ui->Text3, ui->Text4, ui->Text5,
            ui->Text6, ui->Text7, ui->Text8, ui->Text9, ui->Text10};
}
