#include "comdlgfile.h"

#include "app/filedialog.h"

using namespace Qt::StringLiterals;

namespace {

const QStringList fileTypes = {
    u"テキストファイル(*.txt)"_s,
    u"HTMLファイル(*.htm)"_s,
    u"すべてのファイル(*.*)"_s,
};

} // namespace

ChosenFile ComdlgFile::choose(QWidget *parent, Mode mode)
{
    FileDialog dialog(parent,
                      mode == Mode::Open ? FileDialog::Purpose::Open : FileDialog::Purpose::Save,
                      fileTypes);
    dialog.setType(m_lastType);
    if (!m_lastFile.isEmpty()) {
        // The dialog opens where the last file was chosen, in this run or an earlier one.
        if (dialog.folder() != m_lastFile.folder())
            dialog.showFolder(m_lastFile.folder());
        dialog.setFileName(FilePath::shownName(m_lastFile.fileName()));
    }
    if (dialog.exec() != QDialog::Accepted)
        return {};
    m_lastFile = dialog.chosen();
    m_lastType = dialog.type();
    return {m_lastFile, dialog.encoding()};
}
