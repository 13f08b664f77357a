#include "qrtvassit/windows/gift_fix.h"

#include "common/dui/chat_edit.h"

namespace qr::qrba {
namespace {

QString ToQString(const chat::Markup& markup) {
  const std::u16string& text = markup.text();
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

void CGiftFix::GetView(int position, dui::SItemPanel* item) {
  auto* edit = item->FindChildByName2<dui::SChatEdit>(QStringLiteral("gift_edit"));
  if (!edit || position < 0) return;
  edit->SetWindowText(QString());
  // Past the end when the model shrank since the count was read: the next 6026 rebinds.
  const chat::Markup text = model_.ItemText(static_cast<size_t>(position));
  if (!text.text().empty()) edit->AppendFormatText(ToQString(text), false);
}

std::vector<QString> CGiftFix::Items() const {
  std::vector<QString> items;
  for (const chat::Markup& text : model_.Items()) items.push_back(ToQString(text));
  return items;
}

}  // namespace qr::qrba
