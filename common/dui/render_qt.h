// The Qt engines: Qt's image readers decode, QPixmap (the Qt painter's bitmap) renders.
// Linked into programs that use the toolkit statically and wrapped by the shared render and
// image-decoder modules.
#pragma once

#include "common/dui/render.h"

namespace qr::dui {

class QtImgDecoderFactory final : public IImgDecoderFactory {
 public:
  QString GetName() const noexcept override;
  QImage DecodeImage(const QByteArray& encoded) const noexcept override;
  void Release() noexcept override;
};

class QtRenderFactory final : public IRenderFactory {
 public:
  QString GetName() const noexcept override;
  void SetImgDecoderFactory(IImgDecoderFactory* decoder) noexcept override { decoder_ = decoder; }
  IImgDecoderFactory* GetImgDecoderFactory() const noexcept override { return decoder_; }
  QPixmap CreateBitmap(const QByteArray& encoded) const noexcept override;
  void Release() noexcept override;

 private:
  IImgDecoderFactory* decoder_ = nullptr;
};

}  // namespace qr::dui
