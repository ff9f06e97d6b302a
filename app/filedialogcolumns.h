#pragma once

class QTreeView;

// Gives the file dialog's list columns wide enough for the size, type and date of a
// file and their captions, in the view's own font, and the name the rest; the view
// asks for room for all of them.
void fitColumns(QTreeView &view);
