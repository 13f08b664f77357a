// Extended menus from XML resources ("smenuex:menuex_main"):
//   <menu colorBkgnd="#222527" colorText="#e0e0e0" colorHover="#313439" itemHeight="30">
//     <item id="1" text="Reconnect"/>
//     <item id="2" check="1">Lock</item>
//     <sep/>
//     <item text="More"><item id="3" text="Sub item"/></item>
//   </menu>
// TrackPopupMenu shows it at a screen point; the chosen id is posted to the owner as
// WM_COMMAND (command id in the low word, notification code 0) and returned.
#pragma once

#include <QByteArray>
#include <QPoint>
#include <QString>
#include <memory>

namespace qr::dui {

class SHostWnd;

class SMenuEx {
 public:
  SMenuEx();
  ~SMenuEx();
  SMenuEx(const SMenuEx&) = delete;
  SMenuEx& operator=(const SMenuEx&) = delete;

  bool LoadMenu(const QString& named);
  bool LoadFromXml(const QByteArray& xml);

  bool CheckItem(int id, bool checked);
  bool EnableItem(int id, bool enabled);
  bool IsItemChecked(int id) const;

  // Runs the menu (a nested loop: window messages keep flowing) and returns the chosen
  // id, 0 when it was dismissed.
  int TrackPopupMenu(const QPoint& screen, SHostWnd* owner);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace qr::dui
