/*
 * Sets up Qt's own, non-native file dialog with an icon provider that decides icons and kind names
 * from the path alone, and uses such a dialog to ask for a file to save. chooseFileToSave calls
 * tellKindsByName first, then sets the mode, filters and suggested file before running the dialog
 * modally.
 */
#include "forms/qt/FileDialogs.h"

#include <QCoreApplication>
#include <QFileIconProvider>
#include <QFileInfo>

namespace forms::qt {

namespace {

class NamesOnlyIconProvider final : public QFileIconProvider {
public:
    using QFileIconProvider::icon;

    QIcon icon(const QFileInfo& info) const override
    {
        // Roots get the drive icon, folders and all else the generic folder or file icon, through
        // the base class's per-kind overload.
        if (info.isRoot())
            return icon(QFileIconProvider::Drive);
        return icon(info.isDir() ? QFileIconProvider::Folder : QFileIconProvider::File);
    }

    QString type(const QFileInfo& info) const override
    {
        // Qt's own words for these, in the language Qt was given.
        if (info.isDir())
            return QCoreApplication::translate("QAbstractFileIconProvider", "Folder");
        const QString suffix = info.suffix();
        if (suffix.isEmpty())
            return QCoreApplication::translate("QAbstractFileIconProvider", "File");
        // A file "data.csv" shows as the translation of "%1 File" filled with "csv".
        return QCoreApplication::translate("QAbstractFileIconProvider", "%1 File").arg(suffix);
    }
};

}  // namespace

void tellKindsByName(QFileDialog& dialog)
{
    // One static provider is shared by every dialog that is given it.
    static NamesOnlyIconProvider provider;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setIconProvider(&provider);
}

QString chooseFileToSave(QWidget* parent, const QString& caption, const QString& suggested, const QString& filters,
                         QString* selectedFilter)
{
    QFileDialog dialog(parent, caption);
    tellKindsByName(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(filters);
    if (!suggested.isEmpty()) {
        const QFileInfo file(suggested);
        // A relative suggestion leaves the dialog's folder as it is and only preselects the name.
        if (file.isAbsolute())
            dialog.setDirectory(file.absolutePath());
        dialog.selectFile(file.fileName());
    }
    // On cancel, or with nothing chosen, the result is empty and selectedFilter is left untouched.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    if (selectedFilter)
        *selectedFilter = dialog.selectedNameFilter();
    return dialog.selectedFiles().front();
}

}  // namespace forms::qt
