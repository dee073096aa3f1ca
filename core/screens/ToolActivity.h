// How the screens show a desktop tool doing something for the user (a mail, a tweet,
// a web page), so that every screen shows it the same way: at once a busy look over
// the control that asked for it (a veil with a turning spinner, which takes the
// clicks), or a short notice where there is no such control; a repeat of the same
// action while it runs is ignored; and a failure, also one that comes after the tool
// seemed to have handed over, is said with FailureAlert under the title the screen
// gives, with the tool's reason. Main thread only.
#pragma once

#include <QString>
#include <functional>

#include "platform/share/ToolOutcome.h"

class QWidget;

class ToolActivity {
 public:
  // Hands `report` to the sharing layer that runs the tool.
  using Start = std::function<void(ToolReport report)>;

  // Starts the action named `key` (one key per kind of action: "mail", a page's
  // address...) unless an action of that key is under way; false when ignored.
  // `control` may be null: `notice`, when not empty, is shown instead.
  static bool run(const QString& key, QWidget* control, const QString& notice, const QString& failureTitle,
                  const Start& start);
  static bool isRunning(const QString& key);
  // The busy look over a control while its action runs, or null.
  static QWidget* busyMarkOver(QWidget* control);
};
