// A failed file-system operation as every store reports it (the library, atomic
// writes, the pictures folder): the system's error number and a detail for the log.
// plainWords() turns the number into the reason a person is told ("The disk is
// full."), from the string table, so that the same cause reads the same on every
// screen; a cause that is not the system's (a picture that cannot be encoded, a
// refused name, nothing to save) carries the key of its own words. Safe from any
// thread.
#pragma once

#include <QString>

class FileError {
 public:
  FileError() = default;
  // `code` is an errno value; 0 when the cause is not the system's (an encoder that
  // gave nothing, a refused name).
  FileError(int code, QString detail) : code_(code), detail_(std::move(detail)) {}
  // The current errno with this detail, the system's text appended.
  static FileError fromErrno(const QString& detail);
  // A cause that is not the system's, told by the string table's `reasonKey`.
  static FileError because(const char* reasonKey, QString detail);

  bool isNull() const { return code_ == 0 && detail_.isEmpty(); }
  int code() const { return code_; }
  const QString& detail() const { return detail_; }
  QString plainWords() const;

  // The reason for a person: one short sentence per kind of cause.
  static QString plainWords(int code);

 private:
  int code_ = 0;
  QString detail_;
  const char* reasonKey_ = nullptr;
};
