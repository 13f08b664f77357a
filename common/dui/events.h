// Events of named controls, delivered to the control's subscribers and then to the
// host window's OnEvent.
#pragma once

#include <QString>

namespace qr::dui {

class SWindow;

enum class EventType {
  kClick,        // buttons, image buttons, links
  kSelChanged,   // tab control, combo box: old and new index
  kPosChanged,   // slider: new position
  kSetFocus,
  kKillFocus,
};

struct SEvent {
  explicit SEvent(EventType event_type) : type(event_type) {}

  EventType type;
  SWindow* sender = nullptr;
  QString name;  // the sender's name
  int id = 0;    // the sender's id
  int old_sel = -1;
  int new_sel = -1;
  int pos = 0;
  bool handled = false;
};

}  // namespace qr::dui
