#pragma once

#include "platform/filepath.h"

#include <QString>

#include <functional>

class QWidget;

// The one file dialog of the document window, for opening and for saving. It offers
// the name and the file type chosen last, whichever way it was used.
class ComdlgFile
{
public:
    enum class Mode { Open, Save };

    // The chosen file's full path, or an empty one when the user cancels.
    FilePath choose(QWidget *parent, Mode mode);

private:
    FilePath m_lastFile;
    int m_lastType = 0;
};

// Shows a file dialog; tests put their own in its place.
using FileChooser = std::function<FilePath(QWidget *parent, ComdlgFile::Mode mode)>;
