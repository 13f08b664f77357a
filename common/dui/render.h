// The toolkit's two replaceable engines: the image decoder, which turns an encoded image
// (PNG, ICO, ...) into pixels, and the render factory, which turns pixels into bitmaps
// the controls paint with. A program links the Qt ones in (SApplication's plain
// constructor) or loads them from shared modules at run time (module_object.h) and hands
// the render factory to SApplication.
//
// Objects made by a module are released through Release(), never deleted by the caller:
// the module that made an object frees it. No exception leaves any of these calls.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QString>

namespace qr::dui {

class IImgDecoderFactory {
 public:
  // The decoder's name ("qt"), for diagnostics.
  virtual QString GetName() const noexcept = 0;
  // The first frame of an encoded image; a null image when it cannot be decoded.
  virtual QImage DecodeImage(const QByteArray& encoded) const noexcept = 0;
  virtual void Release() noexcept = 0;

 protected:
  virtual ~IImgDecoderFactory() = default;
};

class IRenderFactory {
 public:
  virtual QString GetName() const noexcept = 0;
  // The decoder the factory uses for encoded images; it stays the caller's (not released
  // by the factory).
  virtual void SetImgDecoderFactory(IImgDecoderFactory* decoder) noexcept = 0;
  virtual IImgDecoderFactory* GetImgDecoderFactory() const noexcept = 0;
  // A bitmap ready to paint from an encoded image; a null pixmap without a decoder or
  // when the decoder cannot read the data.
  virtual QPixmap CreateBitmap(const QByteArray& encoded) const noexcept = 0;
  virtual void Release() noexcept = 0;

 protected:
  virtual ~IRenderFactory() = default;
};

}  // namespace qr::dui
