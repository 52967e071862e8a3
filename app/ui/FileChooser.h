// The file dialogs on QFileDialog: filters, default extensions, the selected
// filter and the overwrite question.
#pragma once

#include "app/core/FileCommands.h"

#include <QStringList>
#include <array>
#include <string_view>

class QWidget;

namespace velmora {

// "Description|pattern|..." as Qt's name filters; a description that does not
// end with its pattern in parentheses gets it appended.
QStringList NameFilters(std::string_view filter);

class TQtFileChooser final : public IFileChooser {
public:
    explicit TQtFileChooser(QWidget* parent) : FParent(parent) {}
    std::optional<TFileChoice> Choose(const TFileDialogRequest& request) override;

private:
    QWidget* FParent;
    // Per dialog: the file name it showed last.
    std::array<QString, 5> FLastName;
};

} // namespace velmora
