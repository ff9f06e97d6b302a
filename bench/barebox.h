#pragma once

#include <QLabel>
#include <QPlainTextEdit>
#include <QWidget>

// The floor of the figures: `edit`, a bare edit box with tessera's settings and size, and
// `count`, a label that shows its length, in `window`, of tessera's size.
inline void setUpBareBox(QWidget &window, QPlainTextEdit &edit, QLabel &count)
{
    edit.setParent(&window);
    count.setParent(&window);
    edit.setLineWrapMode(QPlainTextEdit::NoWrap);
    edit.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit.resize(433, 370);
    count.setGeometry(0, 370, 433, 17);
    QObject::connect(&edit, &QPlainTextEdit::textChanged, &count, [&edit, &count] {
        count.setText(QString::number(edit.document()->characterCount() - 1));
    });
    window.resize(433, 405);
}
