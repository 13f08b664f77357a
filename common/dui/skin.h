// Skins: named drawing objects of the skin pool that controls draw their states with.
#pragma once

#include <QHash>
#include <QPainter>
#include <QRect>
#include <QSize>
#include <QString>
#include <memory>

namespace pugi {
class xml_node;
}

namespace qr::dui {

// Control states as skins receive them.
enum SkinState { kStateNormal = 0, kStateHover = 1, kStatePushed = 2, kStateDisabled = 3 };

class ISkinObj {
 public:
  virtual ~ISkinObj() = default;

  // Attributes in document order, then OnInitFinished.
  void InitFromXml(const pugi::xml_node& node);

  // False for an attribute the class does not know. "name" is known by every skin.
  virtual bool SetAttribute(const QString& name, const QString& value);
  virtual void OnInitFinished() {}

  // `alpha` 0-255 multiplies the painter's opacity.
  virtual void Draw(QPainter& painter, const QRect& rect, int state, int alpha = 255) const = 0;
  virtual int GetStates() const { return 1; }
  virtual QSize GetSkinSize() const { return {}; }

  const QString& name() const { return name_; }

 private:
  QString name_;
};

using SkinPtr = std::shared_ptr<ISkinObj>;

// The pool the UI definition fills; controls look skins up by name.
class SkinPool {
 public:
  void Add(const SkinPtr& skin);
  SkinPtr Get(const QString& name) const;
  int size() const { return static_cast<int>(skins_.size()); }

 private:
  QHash<QString, SkinPtr> skins_;
};

// Restores the painter's opacity on scope exit.
class OpacityScope {
 public:
  OpacityScope(QPainter& painter, int alpha);
  ~OpacityScope();
  OpacityScope(const OpacityScope&) = delete;
  OpacityScope& operator=(const OpacityScope&) = delete;

 private:
  QPainter& painter_;
  qreal saved_;
};

}  // namespace qr::dui
