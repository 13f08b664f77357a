/*
 * Runs Qt's colour dialog modally over an owner window and returns the picked colour made opaque,
 * or nullopt when cancelled. The caller's custom colours are copied into the dialog's process-wide
 * slots before it opens and read back after it closes, even on cancel.
 */
#include "common/dui/color_dialog.h"

#include <QColorDialog>
#include <QPointer>

#include "common/dui/host_wnd.h"

namespace qr::dui {

std::optional<QColor> ChooseColor(SHostWnd* owner, const QColor& initial, CustomColors& custom) {
  // The custom colours of Qt's dialog are process-wide; they mirror the caller's array.
  for (int i = 0; i < static_cast<int>(custom.size()) && i < QColorDialog::customCount(); ++i)
    QColorDialog::setCustomColor(i, QColor::fromRgb(custom[i]));
  QColorDialog dialog(initial.isValid() ? initial : QColor(Qt::white));
  dialog.setOption(QColorDialog::DontUseNativeDialog);
  dialog.setWindowTitle(QStringLiteral("颜色"));
  // The owner can be destroyed while exec() runs its event loop; the guard keeps the re-enable
  // from touching it then.
  QPointer<SHostWnd> alive(owner);
  if (owner) {
    dialog.setWindowModality(Qt::ApplicationModal);
    owner->EnableWindow(false);
  }
  const int result = dialog.exec();
  if (alive) alive->EnableWindow(true);
  for (int i = 0; i < static_cast<int>(custom.size()) && i < QColorDialog::customCount(); ++i)
    custom[i] = QColorDialog::customColor(i).rgb();
  if (result != QDialog::Accepted) return std::nullopt;
  QColor chosen = dialog.selectedColor();
  chosen.setAlpha(255);
  return chosen;
}

}  // namespace qr::dui
