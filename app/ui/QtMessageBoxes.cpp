/*
 * Turns a box description into a modal dialog, waits for the answer and reduces it to true for OK
 * or Yes and false otherwise.
 */
#include "app/ui/QtMessageBoxes.h"

#include <QApplication>
#include <QMessageBox>

namespace velmora {

bool TQtMessageBoxes::Show(const TMessageBox& box) {
    QMessageBox::Icon icon = QMessageBox::Information;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    switch (box.Kind) {
    case TBoxKind::Error:
        icon = QMessageBox::Critical;
        break;
    case TBoxKind::Information:
        break;
    case TBoxKind::Warning:
        icon = QMessageBox::Warning;
        // A warning has a single button, and either one counts as true.
        buttons = box.YesButton ? QMessageBox::Yes : QMessageBox::Ok;
        break;
    case TBoxKind::Question:
        icon = QMessageBox::Question;
        buttons = QMessageBox::Yes | QMessageBox::No;
        break;
    }
    const std::string& caption = box.Caption.empty() ? FTitle : box.Caption;
    QMessageBox dialog(icon, QString::fromStdString(caption), QString::fromStdString(box.Text),
                       buttons, QApplication::activeWindow());
    if (box.Kind == TBoxKind::Question) dialog.setDefaultButton(QMessageBox::Yes);
    const int answer = dialog.exec();
    // Escape on a question counts as No and gives false; on a box with a single button it counts
    // as that button and gives true.
    return answer == QMessageBox::Ok || answer == QMessageBox::Yes;
}

} // namespace velmora
