/*
 * Builds a styled QMenu from XML. Root attributes give the colours and item height through a style
 * sheet. "item" elements become actions carrying an integer id, or submenus when they contain
 * items, and "sep" elements become separators. SMenuEx keeps the menu in its Impl, and items are
 * looked up by id recursively. TrackPopupMenu runs the menu and posts WM_COMMAND with the chosen
 * id to the owner, if the owner still exists.
 */
#include "common/dui/menu.h"

#include <QMenu>
#include <QPointer>
#include <pugixml.hpp>

#include "common/dui/app.h"
#include "common/dui/attr.h"
#include "common/dui/host_wnd.h"

namespace qr::dui {
namespace {

QString Attr(const pugi::xml_node& node, const char* name) {
  return QString::fromUtf8(node.attribute(name).value());
}

// Colours are written as #AARRGGBB; a missing or unparsable value uses the fallback literal.
QString ColorName(const pugi::xml_node& node, const char* name, const char* fallback) {
  const auto color = ParseColor(Attr(node, name));
  return color ? color->name(QColor::HexArgb) : QString::fromLatin1(fallback);
}

QString StyleSheet(const pugi::xml_node& root) {
  const int item_height = std::max(16, root.attribute("itemHeight").as_int(26));
  // The four-string arg fills %1 to %4 (the border colour %4 appears twice), then the int arg
  // fills the remaining %5.
  return QStringLiteral(
             "QMenu{background:%1;color:%2;border:1px solid %4;padding:2px 0;}"
             "QMenu::item{min-height:%5px;padding:0 28px 0 26px;}"
             "QMenu::item:selected{background:%3;}"
             "QMenu::item:disabled{color:#808080;}"
             "QMenu::separator{height:1px;background:%4;margin:3px 8px;}")
      .arg(ColorName(root, "colorBkgnd", "#ffffff"), ColorName(root, "colorText", "#202020"),
           ColorName(root, "colorHover", "#dfe6ef"), ColorName(root, "colorBorder", "#b8bec6"))
      .arg(item_height);
}

void AddItems(QMenu* menu, const pugi::xml_node& parent) {
  for (pugi::xml_node node : parent.children()) {
    const std::string_view tag = node.name();
    if (tag == "sep") {
      menu->addSeparator();
      continue;
    }
    if (tag != "item") continue;
    QString text = Attr(node, "text");
    // The "text" attribute wins; otherwise the trimmed element text is used. Either one then goes
    // through the application's string resolution.
    if (text.isEmpty()) text = QString::fromUtf8(node.text().get()).trimmed();
    if (SApplication* app = SApplication::Instance()) text = app->ResolveString(text);
    // An item with child items becomes a submenu with the same style sheet; its own id, check and
    // disable attributes are not read.
    if (node.child("item")) {
      QMenu* sub = menu->addMenu(text);
      sub->setStyleSheet(menu->styleSheet());
      AddItems(sub, node);
      continue;
    }
    QAction* action = menu->addAction(text);
    // A missing id gives 0, which TrackPopupMenu also returns for no choice, so such items post
    // nothing.
    action->setData(node.attribute("id").as_int(0));
    if (node.attribute("check")) {
      action->setCheckable(true);
      action->setChecked(ParseBool(Attr(node, "check")));
    }
    // The mere presence of "check" makes an item checkable; "disable" is parsed as a boolean.
    if (node.attribute("disable")) action->setEnabled(!ParseBool(Attr(node, "disable")));
  }
}

QAction* FindAction(QMenu* menu, int id) {
  for (QAction* action : menu->actions()) {
    // Searches submenus in order; with duplicate ids, the first match wins.
    if (action->menu()) {
      if (QAction* found = FindAction(action->menu(), id)) return found;
    } else if (!action->isSeparator() && action->data().toInt() == id) {
      return action;
    }
  }
  return nullptr;
}

}  // namespace

struct SMenuEx::Impl {
  std::unique_ptr<QMenu> menu;
};

SMenuEx::SMenuEx() : impl_(std::make_unique<Impl>()) {}

SMenuEx::~SMenuEx() = default;

bool SMenuEx::LoadMenu(const QString& named) {
  SApplication* app = SApplication::Instance();
  if (!app) return false;
  const auto xml = app->LoadResource(named);
  return xml && LoadFromXml(*xml);
}

bool SMenuEx::LoadFromXml(const QByteArray& xml) {
  pugi::xml_document doc;
  if (!doc.load_buffer(xml.constData(), static_cast<size_t>(xml.size()))) return false;
  const pugi::xml_node root = doc.document_element();
  auto menu = std::make_unique<QMenu>();
  if (SApplication* app = SApplication::Instance()) menu->setFont(app->GetDefaultFont());
  menu->setStyleSheet(StyleSheet(root));
  AddItems(menu.get(), root);
  // The previous menu is replaced only after a successful parse, so a parse failure keeps it.
  impl_->menu = std::move(menu);
  return true;
}

bool SMenuEx::CheckItem(int id, bool checked) {
  QAction* action = impl_->menu ? FindAction(impl_->menu.get(), id) : nullptr;
  if (!action) return false;
  // CheckItem makes any found item checkable, even one loaded without "check".
  action->setCheckable(true);
  action->setChecked(checked);
  return true;
}

bool SMenuEx::EnableItem(int id, bool enabled) {
  QAction* action = impl_->menu ? FindAction(impl_->menu.get(), id) : nullptr;
  if (!action) return false;
  action->setEnabled(enabled);
  return true;
}

bool SMenuEx::IsItemChecked(int id) const {
  QAction* action = impl_->menu ? FindAction(impl_->menu.get(), id) : nullptr;
  return action && action->isChecked();
}

int SMenuEx::TrackPopupMenu(const QPoint& screen, SHostWnd* owner) {
  if (!impl_->menu) return 0;
  // exec blocks in a nested event loop, during which the owner may be deleted.
  QPointer<SHostWnd> alive(owner);
  QAction* chosen = impl_->menu->exec(screen);
  const int id = chosen ? chosen->data().toInt() : 0;
  if (id != 0 && alive && alive->IsWindowCreated())
    alive->PostMessage(win::WM_COMMAND, win::MakeWParam(static_cast<uint16_t>(id), 0), 0);
  return id;
}

}  // namespace qr::dui
