#include "comdlgfile.h"

#include "app/filedialogcolumns.h"
#include "app/texts.h"
#include "common/questionbox.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileSystemModel>

using namespace Qt::StringLiterals;

namespace {

const QStringList fileTypes = {
    u"テキストファイル(*.txt)"_s,
    u"HTMLファイル(*.htm)"_s,
    u"すべてのファイル(*.*)"_s,
};
constexpr int allFilesType = 2;

// "*.*" means every file, as it does on Windows, not only names with a dot.
void showAllFilesFor(QFileDialog &dialog, int type)
{
    if (type != allFilesType)
        return;
    if (auto *model = dialog.findChild<QFileSystemModel *>())
        model->setNameFilters({u"*"_s});
}

} // namespace

FilePath ComdlgFile::choose(QWidget *parent, Mode mode)
{
    QFileDialog dialog(parent);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // The open dialog takes names that do not exist yet, as the save dialog does.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(mode == Mode::Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setWindowTitle(mode == Mode::Open
                              ? QCoreApplication::translate("QFileDialog", "Open")
                              : QCoreApplication::translate("QFileDialog", "Save As"));
    dialog.setDefaultSuffix(u"txt"_s);
    dialog.setNameFilters(fileTypes);
    dialog.selectNameFilter(fileTypes.at(m_lastType));
    if (!m_lastFile.isEmpty())
        dialog.selectFile(m_lastFile);
    QObject::connect(
        &dialog, &QFileDialog::filterSelected, &dialog,
        [&dialog](const QString &type) { showAllFilesFor(dialog, int(fileTypes.indexOf(type))); });
    showAllFilesFor(dialog, m_lastType);
    showEveryColumn(dialog);

    for (;;) {
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        m_lastFile = dialog.selectedFiles().constFirst();
        m_lastType = std::max(0, int(fileTypes.indexOf(dialog.selectedNameFilter())));
        // Qt shows a name that is not UTF-8 with substitutes; the file is the one shown so.
        const FilePath path = FilePath::fromDisplayName(m_lastFile);
        if (!path.isEmpty())
            return path;
        // Several files show so: none is taken for the others, nor is a new file of the
        // shown name made beside them. The user chooses again.
        showQuestion(parent, {Texts::errorTitle, Texts::ambiguousFileName.arg(m_lastFile),
                              Question::Buttons::Ok, Question::Icon::Warning});
    }
}
