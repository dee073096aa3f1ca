// How a screen tells the user that something they asked for did not happen: an
// alert whose title says what failed and whose message gives the reason in plain
// words, with one OK button. Every screen reports failures through it, so they look
// and read alike; reasons that come from outside (servers, desktop tools, the file
// system) are cut to a length an alert can show.
#pragma once

#include <QString>

class AlertView;
class AlertViewDelegate;

class FailureAlert {
 public:
  // Longest reason shown; a longer one is cut at a word and ends in "…".
  static constexpr int kMaxReasonLength = 400;

  // Shows the alert over the key window and returns it; it deletes itself once
  // dismissed. The button's text is the string table's "ok" unless a screen whose
  // alert names it otherwise ("Cancel", "Dismiss") gives its own.
  static AlertView* show(const QString& title, const QString& reason, AlertViewDelegate* delegate = nullptr,
                         const QString& buttonTitle = QString());

  // The text cut to at most maxLength characters (the "…" included), at the last
  // space when there is one in its second half; control characters become spaces.
  static QString bounded(const QString& text, int maxLength = kMaxReasonLength);
};
