/*
 * Qt engines. DecodeImage reads the first image with QImageReader, and CreateBitmap turns it into
 * a QPixmap through whichever decoder was set.
 */
#include "common/dui/render_qt.h"

#include <QBuffer>
#include <QImageReader>

namespace qr::dui {

QString QtImgDecoderFactory::GetName() const noexcept { return QStringLiteral("qt"); }

QImage QtImgDecoderFactory::DecodeImage(const QByteArray& encoded) const noexcept {
  try {
    // QImageReader needs a device, so a local copy of the bytes is wrapped in a read-only QBuffer.
    QByteArray bytes = encoded;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return {};
    // The format comes from the data itself: resource names carry no reliable extension.
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    return reader.read();
  } catch (...) {
    return {};
  }
}

// The object deletes itself, so it must have been made with new inside this module.
void QtImgDecoderFactory::Release() noexcept { delete this; }

QString QtRenderFactory::GetName() const noexcept { return QStringLiteral("qt"); }

QPixmap QtRenderFactory::CreateBitmap(const QByteArray& encoded) const noexcept {
  // Without a decoder set, every bitmap comes back null.
  if (!decoder_) return {};
  try {
    const QImage image = decoder_->DecodeImage(encoded);
    if (image.isNull()) return {};
    return QPixmap::fromImage(image);
  } catch (...) {
    return {};
  }
}

void QtRenderFactory::Release() noexcept { delete this; }

}  // namespace qr::dui
