/*
 * Base control behaviour: InitFromXml builds a control from an XML element by applying attributes
 * through SetAttribute and then creating child controls, and each control places its visible
 * SWindow children inside its padded client area from their LayoutPos. Painting draws the
 * background colour, then the skin, then OnPaint, with the text colour picked from the normal,
 * hover, pushed or disabled state kept by the hover and press handlers. A fired event goes to the
 * control's subscribers first, then, if none claimed it, up the parent chain through OnChildEvent.
 */
#include "common/dui/window.h"

#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <pugixml.hpp>

#include "common/dui/app.h"
#include "common/dui/attr.h"
#include "common/dui/font.h"
#include "common/dui/host_wnd.h"

namespace qr::dui {
namespace {

// Maps a cursor name, compared case-insensitively, to a Qt shape; nullopt makes the "cursor"
// attribute fail.
std::optional<Qt::CursorShape> CursorByName(const QString& name) {
  static const struct {
    const char16_t* name;
    Qt::CursorShape shape;
  } kCursors[] = {
      {u"arrow", Qt::ArrowCursor},     {u"hand", Qt::PointingHandCursor},
      {u"ibeam", Qt::IBeamCursor},     {u"wait", Qt::WaitCursor},
      {u"cross", Qt::CrossCursor},     {u"sizewe", Qt::SizeHorCursor},
      {u"sizens", Qt::SizeVerCursor},  {u"sizenwse", Qt::SizeFDiagCursor},
      {u"sizenesw", Qt::SizeBDiagCursor}, {u"sizeall", Qt::SizeAllCursor},
  };
  for (const auto& c : kCursors)
    if (name.compare(QString::fromUtf16(c.name), Qt::CaseInsensitive) == 0) return c.shape;
  return std::nullopt;
}

}  // namespace

SWindow::SWindow(QWidget* parent) : QWidget(parent) {
  align_ = Qt::AlignLeft | Qt::AlignVCenter;
}

SWindow::~SWindow() = default;

void SWindow::InitFromXml(const pugi::xml_node& node) {
  SApplication* app = SApplication::Instance();
  const pugi::xml_attribute style = node.attribute("class");
  // Style class attributes come before the element's own, so an attribute on the element overrides
  // the same one from its class.
  if (style && app) {
    for (const auto& [key, value] : app->GetStyleClass(QString::fromUtf8(style.value())))
      SetAttribute(key, value);
  }
  for (pugi::xml_attribute attr : node.attributes()) {
    const QString key = QString::fromUtf8(attr.name());
    // The class was applied above; applying it again here would override attributes listed before
    // it.
    if (key == u"class") continue;
    QString value = QString::fromUtf8(attr.value());
    // Attribute values pass through the application's string resolution; without an application
    // they are used as written.
    if (app) value = app->ResolveString(value);
    SetAttribute(key, value);
  }
  const pugi::xml_text own_text = node.text();
  if (!own_text.empty()) {
    QString text = QString::fromUtf8(own_text.get()).trimmed();
    if (app) text = app->ResolveString(text);
    SetWindowText(text);
  }
  // Children are created after all attributes are set; OnInitFinished then sees the children, and
  // a final layout places them.
  CreateChildren(node);
  OnInitFinished();
  LayoutChildren();
}

void SWindow::CreateChildren(const pugi::xml_node& node) {
  SApplication* app = SApplication::Instance();
  if (!app) return;
  for (pugi::xml_node child : node.children()) {
    // Text and comment nodes are skipped; a tag the application cannot create gives nullptr, and
    // its whole subtree is skipped.
    if (child.type() != pugi::node_element) continue;
    SWindow* window = app->CreateWindowByTag(QString::fromUtf8(child.name()), this);
    if (window) window->InitFromXml(child);
  }
}

bool SWindow::SetAttribute(const QString& name, const QString& value) {
  SApplication* app = SApplication::Instance();
  if (name == u"name") {
    name_ = value;
  } else if (name == u"id") {
    id_ = ParseInt(value);
  } else if (name == u"pos") {
    // Working on a copy leaves pos_ unchanged when the value does not parse.
    LayoutPos pos = pos_;
    if (!ParsePos(value, pos)) return false;
    SetLayoutPos(pos);
  } else if (name == u"size") {
    LayoutPos pos = pos_;
    if (!ParseLayoutSize(value, pos)) return false;
    SetLayoutPos(pos);
  } else if (name == u"visible" || name == u"show") {
    SetVisible(ParseBool(value));
  } else if (name == u"enable") {
    setEnabled(ParseBool(value));
  } else if (name == u"text") {
    SetWindowText(value);
  } else if (name == u"font") {
    setFont(ApplyFontAttributes(font(), value));
    updateGeometry();
  } else if (name.startsWith(u"colorText")) {
    const auto color = ParseColor(value);
    if (!color) return false;
    // mid(9) drops the nine letters of "colorText": "colorTextHover" leaves "Hover", and plain
    // "colorText" leaves an empty suffix.
    const QStringView which = QStringView(name).mid(9);
    // Plain colorText overwrites all four states, so it must come before any per-state colour it
    // should not replace.
    if (which.isEmpty()) {
      for (QColor& c : text_colors_) c = *color;  // states without their own colour follow
    } else if (which == u"Hover") {
      text_colors_[kStateHover] = *color;
    } else if (which == u"Push" || which == u"Down") {
      text_colors_[kStatePushed] = *color;
    } else if (which == u"Disable") {
      text_colors_[kStateDisabled] = *color;
    } else {
      return false;
    }
    update();
  } else if (name == u"colorBkgnd") {
    const auto color = ParseColor(value);
    if (!color) return false;
    bkgnd_ = *color;
    UpdateOpaquePaint();
    update();
  } else if (name == u"skin") {
    SkinPtr skin = app ? app->GetSkin(value) : nullptr;
    // An empty value clears the skin; a non-empty name the application does not know is rejected
    // and the old skin kept.
    if (!skin && !value.isEmpty()) return false;
    SetSkin(skin);
  } else if (name == u"cursor") {
    const auto shape = CursorByName(value);
    if (!shape) return false;
    setCursor(*shape);
  } else if (name == u"tip") {
    setToolTip(value);
  } else if (name == u"alpha") {
    SetAlpha(ParseInt(value));
  } else if (name == u"align") {
    // Only the horizontal bits are replaced, keeping vertical alignment and word wrap; any value
    // other than center or right means left.
    align_ &= ~Qt::AlignHorizontal_Mask;
    align_ |= value == u"center" ? Qt::AlignHCenter
              : value == u"right" ? Qt::AlignRight
                                  : Qt::AlignLeft;
    update();
  } else if (name == u"valign") {
    align_ &= ~Qt::AlignVertical_Mask;
    align_ |= value == u"top" ? Qt::AlignTop
              : value == u"bottom" ? Qt::AlignBottom
                                   : Qt::AlignVCenter;
    update();
  } else if (name == u"multiLines" || name == u"wordWrap") {
    // Word wrap is stored with the alignment flags; without it DrawWindowText elides the text
    // instead.
    if (ParseBool(value)) align_ |= Qt::TextWordWrap;
    else align_ &= ~Qt::TextWordWrap;
    update();
  } else if (name == u"padding") {
    padding_ = ParseMargins(value);
    LayoutChildren();
  } else if (name == u"data") {
    user_data_ = static_cast<quintptr>(ParseInt(value));
  } else if (name == u"msgTransparent") {
    setAttribute(Qt::WA_TransparentForMouseEvents, ParseBool(value));
  } else if (name == u"class") {
    if (!app) return false;
    // A class applied at run time sets its attributes in turn; a failure inside it does not make
    // this call return false.
    for (const auto& [key, v] : app->GetStyleClass(value)) SetAttribute(key, v);
  } else {
    return false;
  }
  return true;
}

void SWindow::SetWindowText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  updateGeometry();
  update();
}

void SWindow::SetVisible(bool visible, bool redraw) {
  // No change means no relayout or repaint.
  if (visible == IsVisibleSelf()) return;
  setVisible(visible);
  // LayoutChildren skips hidden children, so the parent must lay out again when one is shown or
  // hidden.
  if (auto* parent = dynamic_cast<SWindow*>(parentWidget())) parent->LayoutChildren();
  if (redraw && parentWidget()) parentWidget()->update();
}

SWindow* SWindow::FindChildByName(const QString& name, int depth) const {
  // Direct children are checked before any grandchild, so a nearer match wins; depth 1 searches
  // only direct children, depth 2 adds grandchildren, and -1 stays -1 through the recursion.
  if (name.isEmpty() || depth == 0) return nullptr;
  for (QObject* child : children()) {
    auto* window = dynamic_cast<SWindow*>(child);
    if (window && window->name_ == name) return window;
  }
  for (QObject* child : children()) {
    auto* window = dynamic_cast<SWindow*>(child);
    if (!window) continue;
    if (SWindow* found = window->FindChildByName(name, depth < 0 ? -1 : depth - 1)) return found;
  }
  return nullptr;
}

SWindow* SWindow::FindChildByID(int id, int depth) const {
  // Same search order as FindChildByName; controls without an "id" attribute keep id 0, so
  // searching for 0 returns the first of them.
  if (depth == 0) return nullptr;
  for (QObject* child : children()) {
    auto* window = dynamic_cast<SWindow*>(child);
    if (window && window->id_ == id) return window;
  }
  for (QObject* child : children()) {
    auto* window = dynamic_cast<SWindow*>(child);
    if (!window) continue;
    if (SWindow* found = window->FindChildByID(id, depth < 0 ? -1 : depth - 1)) return found;
  }
  return nullptr;
}

void SWindow::SubscribeEvent(EventType type, const void* owner, EventHandler handler) {
  for (Subscription& s : subscriptions_) {
    // One entry per type and owner: subscribing again swaps the handler in place, keeping its
    // position in the call order.
    if (s.type == type && s.owner == owner) {
      s.handler = std::move(handler);
      return;
    }
  }
  subscriptions_.push_back(Subscription{type, owner, std::move(handler)});
}

void SWindow::UnsubscribeEvent(EventType type, const void* owner) {
  std::erase_if(subscriptions_,
                [&](const Subscription& s) { return s.type == type && s.owner == owner; });
}

void SWindow::FireEvent(SEvent& event) {
  // Sender, name and id are stamped here, so callers fill only the type and type-specific fields.
  event.sender = this;
  event.name = name_;
  event.id = id_;
  // Tracks whether a handler destroyed this control; after that no member may be read, so the
  // function returns.
  QPointer<SWindow> alive(this);
  // A copy: a handler may subscribe, unsubscribe or re-bind this control.
  const std::vector<Subscription> subscriptions = subscriptions_;
  for (const Subscription& s : subscriptions) {
    // Every matching subscriber runs even after one returns true; handled only stops the walk up
    // the parents below.
    if (s.type != event.type || !s.handler) continue;
    if (s.handler(event)) event.handled = true;
    if (!alive) return;
  }
  if (event.handled) return;
  // Ancestors that are plain widgets are passed over; the walk runs to the top-level window and
  // stops at the first OnChildEvent returning true.
  for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
    auto* ancestor = dynamic_cast<SWindow*>(w);
    if (ancestor && ancestor->OnChildEvent(event)) {
      event.handled = true;
      return;
    }
    if (!alive) return;
  }
}

bool SWindow::OnChildEvent(SEvent& /*event*/) { return false; }

SHostWnd* SWindow::GetHost() const { return dynamic_cast<SHostWnd*>(window()); }

void SWindow::SetLayoutPos(const LayoutPos& pos) {
  pos_ = pos;
  if (auto* parent = dynamic_cast<SWindow*>(parentWidget())) parent->LayoutChildren();
}

QRect SWindow::ChildArea() const { return rect().marginsRemoved(padding_); }

void SWindow::LayoutChildren() {
  const QRect area = ChildArea();
  QRect previous;
  for (QObject* child : children()) {
    auto* window = dynamic_cast<SWindow*>(child);
    // Top-level and hidden children take no space.
    if (!window || window->isWindow() || window->isHidden()) continue;
    // ComputeRect gets the rect of the last placed sibling along with the child's size hint.
    const QRect r = ComputeRect(window->pos_, area, previous, window->sizeHint());
    window->setGeometry(r);
    previous = r;
  }
}

void SWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Children are placed against the new size after the base class has handled the resize.
  LayoutChildren();
}

void SWindow::UpdateOpaquePaint() {
  // Opaque only when a fully opaque background colour, full control alpha and a subclass that
  // fills its whole rect all hold; alpha 200, for example, turns it off.
  const bool opaque = bkgnd_.isValid() && bkgnd_.alpha() == 255 && alpha_ == 255 && FillsBackground();
  setAttribute(Qt::WA_OpaquePaintEvent, opaque);
}

void SWindow::SetAlpha(int alpha) {
  // Example: 300 becomes 255 and -5 becomes 0; at 255 the opacity effect is removed, otherwise an
  // existing effect is reused and set to alpha / 255, so 128 gives about 0.5.
  alpha_ = std::clamp(alpha, 0, 255);
  UpdateOpaquePaint();
  if (alpha_ == 255) {
    setGraphicsEffect(nullptr);
    return;
  }
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
  if (!effect) {
    effect = new QGraphicsOpacityEffect(this);
    setGraphicsEffect(effect);
  }
  effect->setOpacity(alpha_ / 255.0);
}

void SWindow::SetSkin(const SkinPtr& skin) {
  skin_ = skin;
  UpdateOpaquePaint();
  // The skin's size feeds sizeHint, so the layout is told to recompute.
  updateGeometry();
  update();
}

QColor SWindow::GetTextColor(int state) const {
  // States outside 0-3 are clamped; a state without its own colour falls back to the normal
  // colour, then to the palette's window text colour.
  const QColor& c = text_colors_[std::clamp(state, 0, 3)];
  if (c.isValid()) return c;
  return text_colors_[kStateNormal].isValid() ? text_colors_[kStateNormal]
                                              : palette().color(QPalette::WindowText);
}

int SWindow::DrawState() const {
  // Disabled outranks pushed, which outranks hover.
  if (!isEnabled()) return kStateDisabled;
  if (pushed_) return kStatePushed;
  if (hovered_) return kStateHover;
  return kStateNormal;
}

void SWindow::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  DrawBackground(painter);
  OnPaint(painter);
}

void SWindow::DrawBackground(QPainter& painter) {
  // The colour goes under the skin, so transparent parts of the skin show it.
  if (bkgnd_.isValid()) painter.fillRect(rect(), bkgnd_);
  if (skin_) skin_->Draw(painter, rect(), DrawState());
}

void SWindow::OnPaint(QPainter& painter) {
  // Text sits inside the padded area in the current state's colour.
  if (!text_.isEmpty()) DrawWindowText(painter, ChildArea(), DrawState());
}

void SWindow::DrawWindowText(QPainter& painter, const QRect& rect, int state) const {
  painter.setFont(font());
  painter.setPen(GetTextColor(state));
  QString text = text_;
  // Without word wrap, text too wide for the rect is cut with a trailing ellipsis.
  if (!(align_ & Qt::TextWordWrap))
    text = painter.fontMetrics().elidedText(text, Qt::ElideRight, rect.width());
  painter.drawText(rect, align_, text);
}

void SWindow::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QWidget::enterEvent(event);
}

void SWindow::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QWidget::leaveEvent(event);
}

void SWindow::mousePressEvent(QMouseEvent* event) {
  // Controls not marked clickable, and buttons other than the left, leave the press to the parent.
  if (!clickable_ || event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  pushed_ = true;
  update();
}

void SWindow::mouseReleaseEvent(QMouseEvent* event) {
  if (!clickable_ || event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  // A click needs the press to have started here and the release to land inside the control;
  // dragging out before release cancels it.
  const bool click = pushed_ && rect().contains(event->position().toPoint());
  pushed_ = false;
  update();
  if (click) FireClick();
}

void SWindow::FireClick() {
  SEvent event{EventType::kClick};
  FireEvent(event);
}

void SWindow::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) {
    // Clearing pushed_ on disable keeps a press held at that moment from leaving the control drawn
    // pushed later.
    if (!isEnabled()) pushed_ = false;
    update();
  }
  QWidget::changeEvent(event);
}

QSize SWindow::sizeHint() const {
  QSize size;
  if (skin_) size = skin_->GetSkinSize();
  // Text plus padding can widen or heighten the skin size but never shrinks it.
  if (!text_.isEmpty()) {
    const QSize text = fontMetrics().size(0, text_) + QSize(padding_.left() + padding_.right(),
                                                           padding_.top() + padding_.bottom());
    size = size.expandedTo(text);
  }
  // A default QSize is invalid, so a control with neither skin nor text hints 0 x 0.
  return size.isValid() ? size : QSize(0, 0);
}

}  // namespace qr::dui
