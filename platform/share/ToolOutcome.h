// What became of a desktop tool (xdg-email, xdg-open) asked to do something for the
// user, told the same way by every sharing layer: the tool is at work (Started), it
// handed the mail or the page to a client (Succeeded: it ended well, or it is still
// running after its grace time, waiting for the client it opened), or it failed, with
// the reason in plain words. A layer reports Started once the tool is launched
// (nothing when it fails before that), then at most one Succeeded; Failed ends the
// reports and may still come after Succeeded, from a tool that gave up late. Reports arrive on the main thread, never from inside the call
// that started the tool.
#pragma once

#include <QString>
#include <functional>

// A screen shows `reason` only (ToolActivity does); `detail` goes to the log.
struct ToolOutcome {
  enum class State { Started, Succeeded, Failed };

  State state = State::Started;
  QString reason;  // Failed: why, in plain words for the user
  QString detail;  // Failed: what went wrong, for the log

  static ToolOutcome started() { return {State::Started, {}, {}}; }
  static ToolOutcome succeeded() { return {State::Succeeded, {}, {}}; }
  static ToolOutcome failed(const QString& reason, const QString& detail) { return {State::Failed, reason, detail}; }
  bool isFailure() const { return state == State::Failed; }
  // The tool is no longer waited for: it handed over or failed.
  bool isDone() const { return state != State::Started; }
};

using ToolReport = std::function<void(const ToolOutcome& outcome)>;
