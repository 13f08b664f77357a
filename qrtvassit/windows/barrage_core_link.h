// What the barrage window asks of the chat core (push channel, dispatcher, gift thanks,
// line queues): created with the window's construction, started by its initialisation,
// shut down by its close sequence. The window stays the core's view: the core calls
// back through BarrageViewSink on the window's thread.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>

#include "common/win/window_messages.h"

namespace qr::qrba {

class BarrageViewSink {
 public:
  virtual ~BarrageViewSink() = default;
  virtual void ShowChatLine(const QString& markup) = 0;
  virtual void ShowChatLines(const QStringList& markup) = 0;
  virtual void AddGiftItem(const QString& markup) = 0;
  virtual void RemoveGiftItem(int index) = 0;
};

class BarrageCoreLink {
 public:
  // nullptr when the program is built without a core.
  static std::unique_ptr<BarrageCoreLink> Create(BarrageViewSink& view, bool standalone);
  virtual ~BarrageCoreLink() = default;

  virtual void Start(win::HWND window) = 0;
  virtual void AttachGiftPane() = 0;
  virtual void StartThanks() = 0;
  // The core's answer to a message it owns; std::nullopt for every other message.
  virtual std::optional<win::LRESULT> HandleMessage(uint32_t msg, win::WPARAM wparam,
                                                    win::LPARAM lparam) = 0;
  virtual void StartPushWorker() = 0;
  virtual void RestartPushWorker() = 0;
  virtual void Shutdown() = 0;
};

}  // namespace qr::qrba
