#pragma once

class QFileDialog;

// Opens Qt's file dialog wide enough that its detail view shows every column whole:
// the name beside the size, type and date of a file, in the dialog's own font.
void showEveryColumn(QFileDialog &dialog);
