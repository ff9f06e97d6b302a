#include "frmset.h"
#include "ui_frmset.h"

#include "colourkeys.h"
#include "colourschemes.h"
#include "common/accessibility.h"
#include "common/dialogframe.h"
#include "common/plaindecimal.h"
#include "fontsizelist.h"
#include "ini.h"
#include "settingstexts.h"

#include <QFocusFrame>
#include <QKeyEvent>

#include <algorithm>

namespace {
constexpr QSize clientSize(300, 290);
constexpr int barMaximum = 255;
constexpr int arrowStep = 1;
constexpr int trackStep = 20;

// Makes a colour bar usable from the keyboard. Qt's horizontal scroll bar moves against
// the arrow keys (Right lowers its value): here Right raises it and Left lowers it, as
// on Windows, where Down and Page Down raise it too and Up and Page Up lower it. And
// Qt's styles draw no focus on a scroll bar: a focus frame shows which bar has it.
class KeyboardBar final : public QObject
{
public:
    KeyboardBar(QScrollBar *bar, QFocusFrame *frame) : QObject(bar), m_bar(bar), m_frame(frame)
    {
        bar->setFocusPolicy(Qt::StrongFocus);
        bar->installEventFilter(this);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::FocusIn:
            m_frame->setWidget(m_bar);
            return false;
        case QEvent::FocusOut:
            if (m_frame->widget() == m_bar)
                m_frame->setWidget(nullptr);
            return false;
        case QEvent::KeyPress:
            break;
        default:
            return false;
        }
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Right:
            m_bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            return true;
        case Qt::Key_Left:
            m_bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
            return true;
        default:
            return false;
        }
    }

private:
    QScrollBar *m_bar;
    QFocusFrame *m_frame;
};

Qt::Alignment sampleAlignment(EditBox::Alignment alignment)
{
    switch (alignment) {
    case EditBox::Alignment::Center:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case EditBox::Alignment::Right:
        return Qt::AlignRight | Qt::AlignVCenter;
    case EditBox::Alignment::Left:
        break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}
} // namespace

frmset::frmset(EditBox &box, const Ini &ini, AskFunction ask, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::frmset>()), m_box(box), m_ini(ini),
      m_ask(std::move(ask))
{
    using namespace SettingsTexts;
    ui->setupUi(this);
    setWindowTitle(frmsetCaption);

    ui->Frame1->setTitle(alignmentFrame);
    ui->Option1->setText(alignLeft);
    ui->Option2->setText(alignCentre);
    ui->Option3->setText(alignRight);
    ui->Label16->setText(textColourHeading);
    ui->Label15->setText(backgroundHeading);
    for (QLabel *name : {ui->Label7, ui->Label11})
        name->setText(red);
    for (QLabel *name : {ui->Label8, ui->Label10})
        name->setText(green);
    for (QLabel *name : {ui->Label9, ui->Label6})
        name->setText(blue);
    ui->Label1->setText(fontSizeHeading);
    ui->Command1->setText(save);
    ui->Command2->setText(ok);
    nameControlsByTheirLabels(*this);

    // Enter closes the dialog as OK does; it never starts the question of 保存.
    ui->Command1->setAutoDefault(false);
    ui->Command2->setAutoDefault(false);
    ui->Command2->setDefault(true);

    auto *barFocus = new QFocusFrame(this);
    for (int number = 1; number <= 6; ++number) {
        QScrollBar *scrollBar = bar(number);
        scrollBar->setRange(0, barMaximum);
        scrollBar->setSingleStep(arrowStep);
        scrollBar->setPageStep(trackStep);
        // A dragged thumb reports its position only when it is let go.
        scrollBar->setTracking(false);
        scrollBar->setValue(number <= 3 ? 0 : barMaximum);
        // Reached with Tab and moved with the arrow keys; its name says the colour and
        // the component, as the heading and the label beside it do.
        new KeyboardBar(scrollBar, barFocus);
        const QString &heading = number <= 3 ? textColourHeading : backgroundHeading;
        scrollBar->setAccessibleName(heading + u' ' + scrollBar->accessibleName());
        scrollBar->setAccessibleDescription(heading);
        numberLabel(number)->setText(initialNumber);
        connect(scrollBar, &QScrollBar::valueChanged, this,
                [this, number] { onBarChanged(number); });
    }

    for (int points : fontSizeRows)
        ui->List1->addItem(fontSizeRowText(points));
    ui->List1->setSelectionMode(QAbstractItemView::SingleSelection);
    // Reacting to the selection rather than the current row: the list makes its first
    // row current, unselected, when it takes the focus, and that must not set a size.
    connect(ui->List1, &QListWidget::itemSelectionChanged, this, &frmset::chooseFontSize);

    for (const ColourScheme &scheme : colourSchemes())
        ui->Combo1->addItem(scheme.name);
    ui->Combo1->setEditable(false);
    nameControl(*ui->Combo1, schemeName);
    connect(ui->Combo1, &QComboBox::activated, this, &frmset::chooseScheme);

    ui->Label2->setText(sample);
    ui->Label2->setAlignment(sampleAlignment(EditBox::Alignment::Left));
    ui->Label2->setAutoFillBackground(true);
    setSampleColour(QPalette::WindowText, QColor(0, 0, 0));
    setSampleColour(QPalette::Window, QColor(255, 255, 255));

    connect(ui->Option1, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked)
            chooseAlignment(EditBox::Alignment::Left);
    });
    connect(ui->Option2, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked)
            chooseAlignment(EditBox::Alignment::Center);
    });
    connect(ui->Option3, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked)
            chooseAlignment(EditBox::Alignment::Right);
    });
    connect(ui->Command1, &QPushButton::clicked, this, &frmset::askToSave);
    connect(ui->Command2, &QPushButton::clicked, this, &frmset::accept);

    setFixedDialogFrame(*this, clientSize);
    load();
    ui->List1->setFocus();
}

frmset::~frmset() = default;

void frmset::load()
{
    ui->Combo1->setCurrentIndex(0);

    if (const auto row = fontSizeRowFor(m_box.fontSize()))
        ui->List1->setCurrentRow(*row);

    // Every bar acts, also one that already stands at its value, so that the number
    // labels, the sample and the edit area all show the bars once the dialog is open.
    const ColourComponents hs = readColourComponents(m_ini, ColourKeys::setColor);
    for (int number = 1; number <= 6; ++number)
        setBar(number, hs[std::size_t(number - 1)]);
}

void frmset::setBar(int number, int value)
{
    QScrollBar *scrollBar = bar(number);
    value = std::clamp(value, 0, barMaximum);
    if (scrollBar->value() == value)
        onBarChanged(number);
    else
        scrollBar->setValue(value);
}

void frmset::done(int result)
{
    writeColourComponents(m_ini, ColourKeys::setColor, barValues());
    QDialog::done(result);
}

void frmset::onBarChanged(int number)
{
    numberLabel(number)->setText(plainDecimal(barValue(number)));
    if (number <= 3)
        applyTextColour();
    else
        applyBackgroundColour();
}

void frmset::applyTextColour()
{
    const QColor colour =
        colourOf(ColourKeys::textNumbers, [this](int number) { return barValue(number); });
    m_box.setTextColor(colour);
    setSampleColour(QPalette::WindowText, colour);
}

void frmset::applyBackgroundColour()
{
    const QColor colour =
        colourOf(ColourKeys::backgroundNumbers, [this](int number) { return barValue(number); });
    m_box.setBackgroundColor(colour);
    setSampleColour(QPalette::Window, colour);
}

void frmset::setSampleColour(QPalette::ColorRole role, const QColor &colour)
{
    QPalette samplePalette = ui->Label2->palette();
    samplePalette.setColor(role, colour);
    ui->Label2->setPalette(samplePalette);
}

void frmset::chooseFontSize()
{
    const QList<QListWidgetItem *> selected = ui->List1->selectedItems();
    if (selected.isEmpty())
        return;
    const int points = fontSizeRows.at(std::size_t(ui->List1->row(selected.first())));
    m_box.setFontSize(points);
    QFont sampleFont = ui->Label2->font();
    sampleFont.setPointSize(points);
    ui->Label2->setFont(sampleFont);
}

void frmset::chooseAlignment(EditBox::Alignment alignment)
{
    m_box.setAlignment(alignment);
    ui->Label2->setAlignment(sampleAlignment(alignment));
}

void frmset::chooseScheme(int row)
{
    const auto scheme = findColourScheme(ui->Combo1->itemText(row));
    if (!scheme)
        return;
    for (const BarSetting &setting : schemeBarSettings(*scheme))
        setBar(setting.bar, setting.value);
}

void frmset::askToSave()
{
    const Question question{Question::confirmTitle, SettingsTexts::saveStartupQuestion,
                            Question::Buttons::YesNoCancel, Question::Icon::Question};
    if (m_ask(this, question) != QMessageBox::Yes)
        return;
    writeColourComponents(m_ini, ColourKeys::sevColor, barValues());
    m_ini.SetIniValue(ColourKeys::sevColor, ColourKeys::flg, QStringLiteral("1"));
    accept();
}

QScrollBar *frmset::bar(int number) const
{
    const std::array<QScrollBar *, 6> bars = {ui->HScroll1, ui->HScroll2, ui->HScroll3,
                                              ui->HScroll4, ui->HScroll5, ui->HScroll6};
    return bars.at(std::size_t(number - 1));
}

QLabel *frmset::numberLabel(int number) const
{
    const std::array<QLabel *, 6> labels = {ui->Label3,  ui->Label4,  ui->Label5,
                                            ui->Label12, ui->Label13, ui->Label14};
    return labels.at(std::size_t(number - 1));
}

int frmset::barValue(int number) const
{
    return bar(number)->value();
}

ColourComponents frmset::barValues() const
{
    ColourComponents hs{};
    for (int number = 1; number <= 6; ++number)
        hs[std::size_t(number - 1)] = barValue(number);
    return hs;
}
