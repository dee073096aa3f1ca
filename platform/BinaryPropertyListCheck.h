// Checks a binary property list ("bplist00") before libplist parses it. libplist
// follows object references by recursion without a bound (deep nesting overflows the
// stack, shared references multiply into an exponential tree) and aborts on a
// string that holds a NUL character. This walks the object graph with a stack of
// its own, as libplist will, and refuses what libplist could not survive.
#pragma once

#include <QByteArray>
#include <QString>

class BinaryPropertyListCheck {
 public:
  struct Limits {
    int maxDepth;
    qint64 maxNodes;  // values in the tree libplist would build (shared objects count each time)
  };

  // Empty when the list may be parsed; otherwise what is wrong with it.
  static QString problemIn(const QByteArray& data, Limits limits);
};
