// Looks at the top-level boxes of a QuickTime movie file without decoding it, to
// tell a whole movie from one that was cut off while it was written (the program
// killed, the disk full), and cuts a fragmented movie back to its last whole
// fragment, which players then open with everything written before the cut.
// Plain file work, no media library: it can run at start-up.
#pragma once

#include <QString>

class QuickTimeRecovery {
 public:
  struct Layout {
    bool readable = false;
    bool hasMovieBox = false;  // a whole 'moov'
    bool fragmented = false;   // the 'moov' announces fragments ('mvex')
    bool hasMediaData = false;  // a whole 'mdat' outside fragments
    int wholeFragments = 0;    // 'moof' boxes each followed by its whole 'mdat'
    qint64 wholeLength = 0;    // bytes up to the end of the last whole box or fragment
    qint64 fileLength = 0;

    // A movie players open as it is.
    bool isWhole() const;
    // A fragmented movie that keeps something once cut to wholeLength.
    bool canBeCut() const { return hasMovieBox && fragmented && wholeFragments > 0; }
  };

  static Layout inspect(const QString& path);
  // Cuts a fragmented movie to its whole fragments (nothing to do for a whole one);
  // false, with *error, when it holds no whole fragment or cannot be cut.
  static bool cutToWholeFragments(const QString& path, QString* error = nullptr);
};
