#pragma once

#include "platform/encodings/documentcodec.h"
#include "platform/files/filepath.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

// A file chosen in the file dialog, and the encoding chosen for it (none: 自動判定).
struct ChosenFile
{
    ChosenFile(FilePath path = {}, std::optional<DocumentEncoding> encoding = std::nullopt)
        : path(std::move(path)), encoding(encoding)
    {
    }

    FilePath path;
    std::optional<DocumentEncoding> encoding;
};

// The one file dialog of the document window, for opening and for saving. It offers
// the name and the file type chosen last, whichever way it was used.
class ComdlgFile
{
public:
    enum class Mode { Open, Save };

    // The chosen file's full path, or an empty one when the user cancels.
    ChosenFile choose(QWidget *parent, Mode mode);

private:
    FilePath m_lastFile;
    int m_lastType = 0;
};

// Shows a file dialog; tests put their own in its place.
using FileChooser = std::function<ChosenFile(QWidget *parent, ComdlgFile::Mode mode)>;
