#pragma once

#include "common/editbox.h"

#include <QRegularExpression>

#include <algorithm>

// An edit box held in a string, for testing the windows that write into the document.
// It keeps the contract of EditBox: CR LF breaks, one change per replaceSelection.
class FakeEditBox : public EditBox
{
public:
    QString content;
    int start = 0;
    int length = 0;
    int changes = 0; // edits that changed the text
    double size = 10;
    QColor textColour = Qt::black;
    QColor backgroundColour = Qt::white;
    Alignment alignment = Alignment::Left;

    QString text() const override { return content; }
    int characterCount() const override { return int(content.size()); }
    int selectionStart() const override { return start; }
    int selectionLength() const override { return length; }
    void setSelection(int newStart, int newLength) override
    {
        start = std::clamp(newStart, 0, int(content.size()));
        length = std::clamp(newLength, 0, int(content.size()) - start);
    }
    QString selectedText() const override { return content.mid(start, length); }
    void replaceSelection(const QString &text) override
    {
        if (text.isEmpty() && length == 0)
            return; // nothing to remove, nothing to insert: no change
        static const QRegularExpression anyBreak(QStringLiteral("\r\n|\r|\n"));
        QString inserted = text;
        inserted.replace(anyBreak, QStringLiteral("\r\n"));
        content.replace(start, length, inserted);
        start += int(inserted.size());
        length = 0;
        ++changes;
    }
    double fontSize() const override { return size; }
    void setFontSize(double points) override { size = points; }
    void setTextColor(const QColor &colour) override { textColour = colour; }
    void setBackgroundColor(const QColor &colour) override { backgroundColour = colour; }
    void setAlignment(Alignment newAlignment) override { alignment = newAlignment; }
};
