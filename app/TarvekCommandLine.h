// The tarvek program's command line: "--device NAME", "--camera STAND-IN",
// "--microphone STAND-IN" (each also as "--name=value"), "--help" or "-h", and the
// window system's own options that Qt reads ("-platform NAME", "-display NAME",
// "-style NAME", "-reverse"...). Anything else, an option or a stray word, is
// refused. It is read before the window system is reached, so that a bad line is
// told plainly and help needs no display.
#pragma once

#include <QString>
#include <QStringList>

class TarvekCommandLine {
 public:
  enum class Outcome { Run, Help, Refused };
  struct Result {
    Outcome outcome = Outcome::Run;
    QString error;  // why a refused line is refused
  };

  // Checks `arguments` (the program's name first) and, for a line to run with, makes
  // its device profile and stand-ins current.
  static Result apply(const QStringList& arguments);
  static QString usage();
};
