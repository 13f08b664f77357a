/*
 * Gives skins their XML setup through the virtual SetAttribute, keeps them in a pool keyed by
 * name, and scales painter opacity for the length of a scope.
 */
#include "common/dui/skin.h"

#include <pugixml.hpp>

namespace qr::dui {

void ISkinObj::InitFromXml(const pugi::xml_node& node) {
  for (pugi::xml_attribute attr : node.attributes())
    SetAttribute(QString::fromUtf8(attr.name()), QString::fromUtf8(attr.value()));
  OnInitFinished();
}

bool ISkinObj::SetAttribute(const QString& name, const QString& value) {
  if (name == u"name") {
    name_ = value;
    return true;
  }
  return false;
}

void SkinPool::Add(const SkinPtr& skin) {
  // A nameless skin could never be looked up, so it is not stored; a repeated name replaces the
  // earlier skin.
  if (skin && !skin->name().isEmpty()) skins_.insert(skin->name(), skin);
}

// A missing name gives a null pointer.
SkinPtr SkinPool::Get(const QString& name) const { return skins_.value(name); }

OpacityScope::OpacityScope(QPainter& painter, int alpha)
    : painter_(painter), saved_(painter.opacity()) {
  // The alpha multiplies the current opacity, so nested scopes compound: alpha 128 at opacity 1.0
  // gives about 0.5.
  painter_.setOpacity(saved_ * std::clamp(alpha, 0, 255) / 255.0);
}

OpacityScope::~OpacityScope() { painter_.setOpacity(saved_); }

}  // namespace qr::dui
