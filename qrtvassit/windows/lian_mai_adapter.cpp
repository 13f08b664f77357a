/*
 * Binds the shared invitation list into template items on demand and keeps no copy of the
 * invitations. GetView copies one item out of the list per call, fills picture, name and
 * popularity, then shows either the coloured status tip or the two buttons. Pictures are read once
 * per file into avatars_, and ReloadAvatars empties that cache and has the view bind again. Clicks
 * reach the handlers from SetButtonHandlers with the index stored on the button when it was last
 * bound.
 */
#include "qrtvassit/windows/lian_mai_adapter.h"

#include <QImageReader>

#include "common/dui/static_text.h"

namespace qr::qrba {
namespace {

QString ToQString(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

CLianMaiListAdapter::CLianMaiListAdapter(std::shared_ptr<broadcaster::LianMaiList> list) : list_(std::move(list)) {}

void CLianMaiListAdapter::SetButtonHandlers(ButtonHandler agree, ButtonHandler refuse) {
  agree_ = std::move(agree);
  refuse_ = std::move(refuse);
}

int CLianMaiListAdapter::GetCount() { return static_cast<int>(list_->Count()); }

void CLianMaiListAdapter::GetView(int position, dui::SItemPanel* panel) {
  broadcaster::LianMaiItem item;
  // When the list yields no item for this position, the panel keeps whatever it showed before.
  if (!list_->Get(position, item)) return;
  if (auto* head = panel->FindChildByName2<dui::SImageWnd>(QStringLiteral("LM_HeadProt")))
    head->SetImage(Avatar(item.avatar_path));
  if (auto* name = panel->FindChildByName(QStringLiteral("LM_AnchorName"))) name->SetWindowText(ToQString(item.name));
  if (auto* popularity = panel->FindChildByName(QStringLiteral("LM_Popularity")))
    popularity->SetWindowText(ToQString(item.popularity));

  const bool open = item.state == broadcaster::LianMaiItem::kOpen;
  if (auto* tip = panel->FindChildByName(QStringLiteral("LM_Tip"))) {
    tip->SetVisible(!open);
    if (!open) {
      tip->SetWindowText(ToQString(item.status_text));
      tip->SetAttribute(QStringLiteral("colorText"), ToQString(broadcaster::StatusColour(item.status_text)));
    }
  }
  const struct {
    const char* name;
    const ButtonHandler* handler;
  } buttons[] = {{"LM_BtnAgree", &agree_}, {"LM_BtnRfuse", &refuse_}};
  for (const auto& b : buttons) {
    dui::SWindow* button = panel->FindChildByName(QString::fromLatin1(b.name));
    if (!button) continue;
    button->SetVisible(open);
    // The lambda captures no position; the index rides on the button, so a reused panel reports
    // the position of its latest binding.
    button->SetUserData(static_cast<quintptr>(position));
    // One subscription per button and adapter: binding again replaces it.
    const ButtonHandler* handler = b.handler;
    button->SubscribeEvent(dui::EventType::kClick, this, [handler](dui::SEvent& event) {
      if (*handler && event.sender) (*handler)(static_cast<int>(event.sender->GetUserData()));
      return true;
    });
  }
}

void CLianMaiListAdapter::ReloadAvatars() {
  avatars_.clear();
  NotifyDataSetChanged();
}

const QPixmap& CLianMaiListAdapter::Avatar(const std::string& path) {
  // try_emplace stores a null pixmap for a new path before any read, so an empty path or an
  // unreadable file is tried once and stays blank until ReloadAvatars.
  auto [it, inserted] = avatars_.try_emplace(path);
  if (inserted && !path.empty()) {
    // The toolkit's formats; a file that is no picture gives none.
    QImageReader reader(QString::fromStdString(path));
    const QImage image = reader.read();
    if (!image.isNull()) it->second = QPixmap::fromImage(image);
  }
  return it->second;
}

}  // namespace qr::qrba
