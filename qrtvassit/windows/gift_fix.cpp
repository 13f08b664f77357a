#include "qrtvassit/windows/gift_fix.h"

#include "common/dui/chat_edit.h"

namespace qr::qrba {

void CGiftFix::GetView(int position, dui::SItemPanel* item) {
  auto* edit = item->FindChildByName2<dui::SChatEdit>(QStringLiteral("gift_edit"));
  if (!edit || position < 0 || position >= GetCount()) return;
  edit->SetWindowText(QString());
  edit->AppendFormatText(items_[static_cast<size_t>(position)], false);
}

void CGiftFix::Add(const QString& markup) {
  items_.push_back(markup);
  NotifyDataSetChanged();
}

void CGiftFix::Remove(int index) {
  if (index < 0 || index >= GetCount()) return;
  items_.erase(items_.begin() + index);
  NotifyDataSetChanged();
}

}  // namespace qr::qrba
