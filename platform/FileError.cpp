#include "platform/FileError.h"

#include <cerrno>
#include <cstring>

#include "platform/LocalizedTexts.h"

FileError FileError::fromErrno(const QString& detail) {
  const int code = errno;
  return FileError(code, QStringLiteral("%1: %2").arg(detail, QString::fromLocal8Bit(std::strerror(code))));
}

FileError FileError::because(const char* reasonKey, QString detail) {
  FileError error(0, std::move(detail));
  error.reasonKey_ = reasonKey;
  return error;
}

QString FileError::plainWords() const {
  return reasonKey_ ? LocalizedTexts::text(QString::fromLatin1(reasonKey_)) : plainWords(code_);
}

QString FileError::plainWords(int code) {
  const char* key = "file error other";
  switch (code) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      key = "file error disk full";
      break;
    case EROFS:
      key = "file error read only";
      break;
    case EACCES:
    case EPERM:
      key = "file error not allowed";
      break;
    case ENOENT:
      key = "file error missing folder";
      break;
    case ELOOP:
    case ENOTDIR:
    case EISDIR:
      key = "file error replaced folder";
      break;
    case EIO:
      key = "file error disk error";
      break;
    case ENAMETOOLONG:
      key = "file error name too long";
      break;
    case ENOMEM:
    case EMFILE:
    case ENFILE:
      key = "file error no resources";
      break;
    default:
      break;
  }
  return LocalizedTexts::text(QString::fromLatin1(key));
}
