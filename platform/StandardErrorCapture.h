// Holds back what anyone in the process writes to standard error while it lives,
// for a command-line program that must speak for itself around a library that
// prints on its own (libpng reports a broken picture on standard error, past any
// hook that Qt offers). finish() restores standard error and hands over what was
// written meanwhile; the caller passes on what is not the library's.
#pragma once

#include <QByteArray>

class StandardErrorCapture {
 public:
  StandardErrorCapture();
  // Restores standard error if finish() was not called; what was held is passed on.
  ~StandardErrorCapture();
  StandardErrorCapture(const StandardErrorCapture&) = delete;
  StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

  // Standard error as it was; returns what was written in between.
  QByteArray finish();

 private:
  int saved_ = -1;    // the real standard error
  int holding_ = -1;  // the unnamed file that stands in for it
};
