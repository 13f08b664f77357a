// Shared fixture of the toolkit tests: a private HOME (the window registry's sockets go
// to its runtime folder), the application object, the gallery package, event pumping.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <memory>

#include "common/dui/app.h"
#include "common/dui/host_wnd.h"
#include "common/dui/res_qt.h"
#include "support/test_env.h"

using namespace qr;

namespace duitest {

inline constexpr const char* kHostClass = "DuiTestHost";

// Processes Qt events until `condition` holds; false after `limit`.
inline bool PumpUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  return qrtest::WaitUntil(
      [&] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return condition();
      },
      limit);
}

// Lets queued events (layout, paint requests) run for a moment.
inline void Settle() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

class DuiTest : public ::testing::Test {
 protected:
  DuiTest() : app_(QString::fromLatin1(kHostClass)) {}

  // The gallery package (compiled into the test) with its UI definition.
  void LoadGallery() {
    auto provider = std::make_shared<dui::QtResProvider>(QStringLiteral(":/gallery"));
    ASSERT_TRUE(provider->Init());
    app_.AddResProvider(provider);
    ASSERT_TRUE(app_.LoadUiDef(QStringLiteral("uidef:xml_init")));
  }

  // A host built from an inline layout, created and (optionally) shown.
  template <class Host = dui::SHostWnd>
  std::unique_ptr<Host> MakeHost(const char* xml, bool show = true) {
    auto host = std::make_unique<Host>();
    EXPECT_TRUE(host->CreateFromXml(QByteArray(xml)));
    if (show) {
      host->ShowWindow(dui::SW_SHOWNORMAL);
      PumpUntil([&] { return host->isVisible(); });
      Settle();
    }
    return host;
  }

  qrtest::ScopedHome home_;
  dui::SApplication app_;
};

// The widget as drawn.
inline QImage Render(QWidget* widget) { return widget->grab().toImage(); }

}  // namespace duitest
