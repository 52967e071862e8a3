/*
 * Runs a file dialog from a fixed definition plus the caller's request, and returns the chosen
 * path with its filter. The filter string is split into Qt's form first. The last file name is
 * kept per dialog, so a request without a name offers the previous one again.
 */
#include "app/ui/FileChooser.h"

#include <QFileDialog>
#include <QFileInfo>

namespace velmora {

// Takes the parts in pairs: "BMP (*.bmp)|*.bmp|All|*.*" gives "BMP (*.bmp)" and "All (*.*)". A
// last part without a partner is dropped.
QStringList NameFilters(std::string_view filter) {
    const QStringList parts =
        QString::fromUtf8(filter.data(), qsizetype(filter.size())).split(QLatin1Char('|'));
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& description = parts[i];
        const QString pattern = QLatin1Char('(') + parts[i + 1] + QLatin1Char(')');
        out << (description.endsWith(pattern) ? description
                                              : description + QLatin1Char(' ') + pattern);
    }
    return out;
}

std::optional<TFileChoice> TQtFileChooser::Choose(const TFileDialogRequest& request) {
    const TFileDialogDef& def = FileDialogDef(request.Dialog);
    QFileDialog dialog(FParent);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(def.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(def.Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(
        QString::fromUtf8(def.DefaultExt.data(), qsizetype(def.DefaultExt.size())));
    if (!def.Title.empty())
        dialog.setWindowTitle(QString::fromUtf8(def.Title.data(), qsizetype(def.Title.size())));
    const QStringList filters = NameFilters(def.Filter);
    dialog.setNameFilters(filters);
    // The index counts from 1; anything out of range leaves the dialog's own selection.
    if (request.FilterIndex >= 1 && request.FilterIndex <= filters.size())
        dialog.selectNameFilter(filters[request.FilterIndex - 1]);
    if (!request.StartFolder.empty())
        dialog.setDirectory(QString::fromStdString(request.StartFolder));
    // A reference, so the assignments below update the memory itself. A name in the request
    // replaces it even if the user then cancels.
    QString& last = FLastName[size_t(request.Dialog)];
    if (request.FileName) last = QString::fromStdString(*request.FileName);
    // A pattern preset ("*.vmi") names no file.
    if (!last.isEmpty() && !last.contains(QLatin1Char('*'))) dialog.selectFile(last);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    const QString chosen = dialog.selectedFiles().constFirst();
    last = QFileInfo(chosen).fileName();
    TFileChoice choice;
    // The path is in the encoding of the file system, unlike the UTF-8 used for the texts above.
    choice.Path = QFile::encodeName(chosen).toStdString();
    // Back to counting from 1: the second filter has position 1 and returns 2. A filter not found
    // gives 0, which becomes 1.
    choice.FilterIndex = int32_t(filters.indexOf(dialog.selectedNameFilter())) + 1;
    if (choice.FilterIndex < 1) choice.FilterIndex = 1;
    return choice;
}

} // namespace velmora
