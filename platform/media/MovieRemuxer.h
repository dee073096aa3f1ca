// Copies a movie's packets, unchanged, into a new normal (indexed, unfragmented)
// QuickTime movie. A recording cut off mid-way is a fragmented journal whose sound
// starts with the encoder's lead-in samples; FFmpeg-based players do not trim those
// in fragments, so such a movie started its picture after its sound. Rewritten, it
// is laid out as a finished movie is, and every player starts both together.
// File work: call it off the main thread. Any thread.
#pragma once

#include <QString>

class MovieRemuxer {
 public:
  // Writes `to` (replaced when it exists) from `from`; false, with the reason in
  // *error, when `from` cannot be read or `to` written; `to` is then removed.
  static bool rewrite(const QString& from, const QString& to, QString* error = nullptr);
};
