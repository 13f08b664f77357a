// Debian's Chromium, headless, driven over its debugging protocol (on a loopback port it
// picks itself): open a page, evaluate script in it, take a screenshot. A fresh profile
// per instance; no network beyond loopback is used by the tests.
#pragma once

#include <json/json.h>
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>

#include "support/test_env.h"
#include "tests/qrtvassit/overlay/socket_client.h"

namespace overlaytest {

class HeadlessChromium {
 public:
  HeadlessChromium(int width = 800, int height = 450);
  ~HeadlessChromium();
  HeadlessChromium(const HeadlessChromium&) = delete;
  HeadlessChromium& operator=(const HeadlessChromium&) = delete;

  bool ok() const { return connected_; }
  // Navigates and waits for the load to finish.
  bool Navigate(const std::string& url);
  // The value of `expression` in the page (returned by value), or nothing on an error.
  std::optional<Json::Value> Evaluate(const std::string& expression);
  // Polls a boolean expression until it holds.
  bool WaitFor(const std::string& expression, std::chrono::milliseconds limit = std::chrono::seconds(15));
  // The page as PNG bytes, its background transparent.
  std::string ScreenshotPng();
  // Whether the page ever opened a dialog (alert, confirm, prompt).
  bool DialogOpened() const { return dialog_opened_; }

 private:
  Json::Value Call(const std::string& method, const Json::Value& params = Json::Value(Json::objectValue));
  void Note(const Json::Value& message);

  qrtest::TempDir profile_;
  pid_t pid_ = -1;
  WsClient socket_;
  bool connected_ = false;
  int next_id_ = 1;
  bool dialog_opened_ = false;
  bool loaded_ = false;
};

// Writes the PNG over a checkered background (as image editors show transparency) to
// <build>/screenshots/<name>.png; returns the saved path, empty on failure.
std::string SaveOverCheckers(const std::string& png, const std::string& name);

}  // namespace overlaytest
