/*
 * Reads package files from a zip archive through libzip, opened either from a file on disk or from
 * a byte buffer the provider keeps. Each open first closes any previous archive, then Opened
 * requires Init to succeed and closes the archive again if it fails, so archive_ is non-null only
 * while a package with a readable index is open. ReadFile finds entries case-insensitively and
 * returns a whole entry in one buffer.
 */
#include "common/dui/res_zip.h"

#include <zip.h>

namespace qr::dui {

ZipResProvider::ZipResProvider() = default;

ZipResProvider::~ZipResProvider() { Close(); }

void ZipResProvider::Close() {
  if (archive_) zip_discard(archive_);
  archive_ = nullptr;
  buffer_.clear();
}

bool ZipResProvider::OpenFile(const QString& path) {
  Close();
  int error = 0;
  archive_ = zip_open(path.toUtf8().constData(), ZIP_RDONLY, &error);
  return Opened();
}

bool ZipResProvider::OpenBuffer(QByteArray data) {
  Close();
  // The buffer source is created with freep 0, so libzip neither copies nor frees these bytes;
  // buffer_ must stay alive as long as archive_, which is why Close clears it only after
  // discarding the archive.
  buffer_ = std::move(data);
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(buffer_.constData(),
                                                  static_cast<zip_uint64_t>(buffer_.size()),
                                                  0, &error);
  if (source) {
    archive_ = zip_open_from_source(source, ZIP_RDONLY, &error);
    // When zip_open_from_source fails, the source still belongs to the caller and is freed here.
    if (!archive_) zip_source_free(source);
  }
  zip_error_fini(&error);
  return Opened();
}

bool ZipResProvider::Opened() {
  if (archive_ && Init()) return true;
  Close();  // a package without a readable index serves nothing
  return false;
}

std::optional<QByteArray> ZipResProvider::ReadFile(const QString& path) const {
  if (!archive_) return std::nullopt;
  QString name = path;
  name.replace(u'\\', u'/');
  const QByteArray utf8 = name.toUtf8();
  zip_stat_t st;
  zip_stat_init(&st);
  // Entries without a known size, or larger than 64 MiB (67,108,864 bytes), are refused before any
  // memory is allocated.
  if (zip_stat(archive_, utf8.constData(), ZIP_FL_NOCASE, &st) != 0 ||
      !(st.valid & ZIP_STAT_SIZE) || st.size > 64u * 1024 * 1024)
    return std::nullopt;
  zip_file_t* file = zip_fopen(archive_, utf8.constData(), ZIP_FL_NOCASE);
  if (!file) return std::nullopt;
  QByteArray data(static_cast<qsizetype>(st.size), Qt::Uninitialized);
  const zip_int64_t got = zip_fread(file, data.data(), st.size);
  zip_fclose(file);
  // A short or failed read yields nullopt rather than partial data.
  if (got < 0 || static_cast<zip_uint64_t>(got) != st.size) return std::nullopt;
  return data;
}

}  // namespace qr::dui
