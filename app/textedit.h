#pragma once

#include <QString>

// One edit of the edit box's text, in the document's units (CR LF counts two): the
// `removed` units at `position` gave way to `inserted`, exactly as the text holds it.
// `rebuilt`: the box built its document afresh for it, so that nothing a listener keeps
// of the document's blocks is valid any more.
struct TextEdit
{
    int position = 0;
    int removed = 0;
    QString inserted;
    bool rebuilt = false;
};
