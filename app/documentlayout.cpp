/*
 * Divides a client area into a text area and, below it, a title label and a count label side by
 * side. Pixel sizes are converted to units, the minimum sizes are applied there, and the results
 * are rounded back to pixels. The two directions have different scales, so each length must go
 * through the helper for its own direction.
 */
#include "documentlayout.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double unitsPerPixelAcross = 15.0;
constexpr double unitsPerPixelDown = 15.0 / 1.270797;

constexpr double leastStripHeight = 196;
constexpr double labelOverhang = 255 - leastStripHeight;
constexpr double leastCountWidth = 650;

int pixelsAcross(double units)
{
    return int(std::lround(units / unitsPerPixelAcross));
}

int pixelsDown(double units)
{
    return int(std::lround(units / unitsPerPixelDown));
}

} // namespace

DocumentGeometry layoutDocument(QSize client, QSize statusText)
{
    const double width = client.width() * unitsPerPixelAcross;
    const double height = client.height() * unitsPerPixelDown;
    const double stripHeight = std::max(leastStripHeight, statusText.height() * unitsPerPixelDown);
    // Labels are 59 units higher than the strip: at the minimum the strip takes 17 pixels and the
    // labels 22, so they run past the bottom edge.
    const double labelHeight = stripHeight + labelOverhang;
    const double countWidth = std::max(leastCountWidth, statusText.width() * unitsPerPixelAcross);

    // The absolute values keep every size positive when the window is smaller than the
    // strip or the count label.
    DocumentGeometry geometry;
    geometry.text = QRect(0, 0, client.width(), pixelsDown(std::abs(height - stripHeight)));
    // QRect::bottom() would be one pixel less than this sum.
    const int stripTop = geometry.text.top() + geometry.text.height();
    geometry.title =
        QRect(0, stripTop, pixelsAcross(std::abs(width - countWidth)), pixelsDown(labelHeight));
    geometry.count =
        QRect(geometry.title.width(), stripTop, pixelsAcross(countWidth), pixelsDown(labelHeight));
    return geometry;
}

QSize initialClientSize()
{
    // Comes to 433 x 387 pixels.
    return {pixelsAcross(6495), pixelsDown(4568)};
}
