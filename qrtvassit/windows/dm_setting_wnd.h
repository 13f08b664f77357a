// CDMSetingWnd: the standalone settings dialog for the chat lines' font size and colour
// and the barrage window's opacity, with a preview. It writes "FrontSize", "FrontColor"
// and "TransBack" and tells the barrage window (found by its title) with message 3033;
// the opacity follows the slider live. Modal, GUI thread only.
#pragma once

#include <QColor>

#include "common/dui/color_dialog.h"
#include "common/dui/host_dialog.h"

namespace qr::controls {
class SColorButton;
}
namespace qr::dui {
class SComboBox;
class SSliderBar;
}  // namespace qr::dui

namespace qr::qrba {

class CDMSetingWnd : public dui::SHostDialog {
 public:
  CDMSetingWnd();

  bool ProcessWindowMessage(uint32_t msg, dui::WPARAM wparam, dui::LPARAM lparam,
                            dui::LRESULT& result) override;
  bool OnEvent(dui::SEvent& event) override;

  // The custom colours of the colour dialog, kept for the whole run.
  static dui::CustomColors& CustomColours();

 private:
  void OnInitDialog();
  void ChooseColour();
  void OnSliderMoved(int value);
  void OnFontSizeChanged();
  void OnOk();
  void SetPreviewAlpha(int opacity_percent);

  bool initialised_ = false;
  bool colour_changed_ = false;
  QColor picked_;
  dui::SComboBox* font_size_ = nullptr;
  controls::SColorButton* colour_button_ = nullptr;
  dui::SSliderBar* slider_ = nullptr;
  dui::SWindow* slider_label_ = nullptr;
  dui::SWindow* preview_ = nullptr;
};

}  // namespace qr::qrba
