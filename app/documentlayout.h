#pragma once

#include <QRect>
#include <QSize>

// Where the edit box and the two status labels go in a client area of the given size.
// The window measures in its own units: 15 to a pixel across, 15 / 1.270797 to a pixel
// down. The edit box leaves a strip of 196 units at the bottom; the labels, 255 units
// high, overhang it and are cut off by the client area's lower edge. Where the status
// text in the interface font needs more than that, `statusText` (in pixels) widens the
// count label and raises the strip, and the labels keep their overhang below it.
struct DocumentGeometry
{
    QRect text;
    QRect title;
    QRect count;
};

DocumentGeometry layoutDocument(QSize client, QSize statusText = {});

// The client area the window opens with: 6495 x 4568 units.
QSize initialClientSize();
