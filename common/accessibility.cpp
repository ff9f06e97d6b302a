#include "accessibility.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>

namespace {

// An access key is marked by "&" before its letter; "&&" stands for "&" itself.
QString withoutAccessKeyMarker(const QString &caption)
{
    QString plain;
    plain.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // Skipping the marker copies whatever follows it, so "Save && &Quit" gives "Save & Quit".
        // A lone "&" at the very end has nothing to mark and stays.
        if (caption[i] == u'&' && i + 1 < caption.size())
            ++i;
        plain += caption[i];
    }
    return plain;
}

class EnterPicks final : public QObject
{
public:
    EnterPicks(QListWidget &list, std::function<void(QListWidgetItem *)> pick)
        : QObject(&list), m_list(list), m_pick(std::move(pick))
    {
        list.installEventFilter(this);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        QListWidgetItem *item = m_list.currentItem();
        // The current row can be unselected; then the key passes on to the list unhandled.
        if (!item || !item->isSelected())
            return false;
        m_pick(item);
        return true;
    }

private:
    QListWidget &m_list;
    std::function<void(QListWidgetItem *)> m_pick;
};

// An unseen label of `caption` beside `control`: Qt hands the labels whose buddy a
// control is to AT-SPI as the labels it is labelled by.
void addUnseenCaption(QWidget &control, const QString &caption)
{
    auto *label = new QLabel(caption, control.parentWidget());
    label->setObjectName(control.objectName() + QStringLiteral("Caption"));
    label->setBuddy(&control);
    label->hide();
}

} // namespace

void nameControlsByTheirLabels(QWidget &window)
{
    for (const QLabel *label : window.findChildren<QLabel *>()) {
        if (QWidget *control = label->buddy(); control && control->accessibleName().isEmpty())
            control->setAccessibleName(withoutAccessKeyMarker(label->text()));
    }
    // Qt reports a group box's title as labelling the buttons in it, and a screen reader
    // reads an option button with that caption; a group box captioned by a label beside
    // it has no title, so its buttons get the caption as labels of their own.
    for (const QGroupBox *group : window.findChildren<QGroupBox *>()) {
        if (!group->title().isEmpty() || group->accessibleName().isEmpty())
            continue;
        for (QAbstractButton *button :
             group->findChildren<QAbstractButton *>(Qt::FindDirectChildrenOnly))
            addUnseenCaption(*button, group->accessibleName());
    }
}

void nameControl(QWidget &control, const QString &name)
{
    control.setAccessibleName(name);
    if (qobject_cast<QComboBox *>(&control))
        addUnseenCaption(control, name);
}

void pickWithEnter(QListWidget &list, std::function<void(QListWidgetItem *)> pick)
{
    new EnterPicks(list, std::move(pick));
    // Focus alone makes the first row current but leaves it unselected, which Enter
    // does not pick.
    list.setCurrentRow(0);
}
