// SWindow: the base of every control. A control is a Qt widget that is built from a
// layout element, placed by its "pos", drawn with an optional skin and text style, and
// reports its events to subscribers and to its host window.
#pragma once

#include <QColor>
#include <QMargins>
#include <QWidget>
#include <functional>
#include <vector>

#include "common/dui/events.h"
#include "common/dui/layout_pos.h"
#include "common/dui/skin.h"

namespace pugi {
class xml_node;
}

namespace qr::dui {

class SHostWnd;

class SWindow : public QWidget {
 public:
  explicit SWindow(QWidget* parent = nullptr);
  ~SWindow() override;

  // The style class named by "class" first, then the attributes in document order, then
  // the children, then OnInitFinished. The element's own text becomes the window text.
  void InitFromXml(const pugi::xml_node& node);

  // Attributes work at load time and at run time. False for an unknown attribute or a
  // rejected value (the previous value stays).
  virtual bool SetAttribute(const QString& name, const QString& value);

  const QString& GetName() const { return name_; }
  void SetName(const QString& name) { name_ = name; }
  int GetID() const { return id_; }
  quintptr GetUserData() const { return user_data_; }
  void SetUserData(quintptr data) { user_data_ = data; }

  virtual QString GetWindowText() const { return text_; }
  virtual void SetWindowText(const QString& text);

  // Visibility of the control itself (its parent may still be hidden).
  void SetVisible(bool visible, bool redraw = true);
  bool IsVisibleSelf() const { return !isHidden(); }

  // Depth-first search among the descendants (depth -1: all levels). Typed lookup
  // returns nullptr when the control has another class.
  SWindow* FindChildByName(const QString& name, int depth = -1) const;
  SWindow* FindChildByID(int id, int depth = -1) const;
  template <class T>
  T* FindChildByName2(const QString& name, int depth = -1) const {
    return dynamic_cast<T*>(FindChildByName(name, depth));
  }

  // Subscribers run before the host window sees the event. One subscription per
  // (type, owner): subscribing again replaces it, so re-binding a list item never
  // stacks handlers.
  using EventHandler = std::function<bool(SEvent&)>;
  void SubscribeEvent(EventType type, const void* owner, EventHandler handler);
  void UnsubscribeEvent(EventType type, const void* owner);
  void FireEvent(SEvent& event);
  // The host window this control lives in (nullptr before it is placed in one).
  SHostWnd* GetHost() const;

  const LayoutPos& GetLayoutPos() const { return pos_; }
  void SetLayoutPos(const LayoutPos& pos);
  // Places the SWindow children by their "pos" inside the client area.
  virtual void LayoutChildren();
  // The client area less the "padding".
  QRect ChildArea() const;

  // 0-255 opacity of the control and its children ("alpha").
  int GetAlpha() const { return alpha_; }
  void SetAlpha(int alpha);

  // "colorBkgnd"; invalid when the control has none.
  QColor GetBackgroundColor() const { return bkgnd_; }

  SkinPtr GetSkin() const { return skin_; }
  void SetSkin(const SkinPtr& skin);
  QColor GetTextColor(int state) const;
  // kStateNormal ... kStateDisabled from enabled, hover and pressed.
  virtual int DrawState() const;

 protected:
  // Element children that are controls become child windows; a subclass intercepts
  // its own child elements (pages, items, templates) first.
  virtual void CreateChildren(const pugi::xml_node& node);
  virtual void OnInitFinished() {}
  // Background colour and skin, then OnPaint.
  void paintEvent(QPaintEvent* event) override;
  virtual void DrawBackground(QPainter& painter);
  // True when DrawBackground covers every pixel with "colorBkgnd" (a control drawing a
  // background of its own shape says false). With an opaque colour and no "alpha" the
  // control is then painted opaque: nothing under it is drawn again when it repaints.
  virtual bool FillsBackground() const { return true; }
  virtual void OnPaint(QPainter& painter);
  // Draws the window text with the control's alignment and state colour.
  void DrawWindowText(QPainter& painter, const QRect& rect, int state) const;
  int TextFlags() const { return align_; }
  // Called for every event a descendant fires; true stops it (item panels use this).
  virtual bool OnChildEvent(SEvent& event);

  void resizeEvent(QResizeEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;
  QSize sizeHint() const override;

  bool IsHovered() const { return hovered_; }
  bool IsPushed() const { return pushed_; }
  // Marks the control opaque or not from its background colour and alpha (see
  // FillsBackground); a subclass whose answer changes calls it again.
  void UpdateOpaquePaint();
  // Fires a click event (buttons and links call this on release inside the control).
  virtual void FireClick();
  // Set by controls that react to clicks, so presses are tracked.
  void SetClickable(bool clickable) { clickable_ = clickable; }

 private:
  QString name_;
  int id_ = 0;
  quintptr user_data_ = 0;
  QString text_;
  LayoutPos pos_;
  QMargins padding_;
  SkinPtr skin_;
  QColor bkgnd_;
  QColor text_colors_[4];
  int align_ = 0;
  int alpha_ = 255;
  bool hovered_ = false;
  bool pushed_ = false;
  bool clickable_ = false;
  struct Subscription {
    EventType type;
    const void* owner;
    EventHandler handler;
  };
  std::vector<Subscription> subscriptions_;
};

}  // namespace qr::dui
