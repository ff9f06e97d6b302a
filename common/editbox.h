#pragma once

#include <QColor>
#include <QString>

// The document's edit box as the windows that write into it see it.
// Positions and lengths count 16-bit characters; a CR LF line break counts two.
class EditBox
{
public:
    enum class Alignment { Left, Center, Right };

    virtual ~EditBox() = default;

    virtual QString text() const = 0;
    virtual int characterCount() const = 0;
    virtual int selectionStart() const = 0;
    virtual int selectionLength() const = 0;
    // Selects `length` characters from `start`; both are clamped to the text.
    virtual void setSelection(int start, int length) = 0;
    virtual QString selectedText() const = 0;
    // Insertion at the caret: `text` replaces the selection as one edit (one undo step,
    // one change notification) and the caret ends behind it. Every line break it holds
    // goes in as CR LF.
    virtual void replaceSelection(const QString &text) = 0;

    virtual double fontSize() const = 0;
    virtual void setFontSize(double points) = 0;
    virtual void setTextColor(const QColor &colour) = 0;
    virtual void setBackgroundColor(const QColor &colour) = 0;
    virtual void setAlignment(Alignment alignment) = 0;
};
