// Writes a file so that a reader, or a crash at any moment, finds either its old
// content or its new content, never a part: the data goes to a temporary file in
// the same folder ("." + name + ".tmp-" + random), is flushed to disk, and is then
// renamed over the target. Temporary names start with a dot and never end in the
// target's extension, so folder listings can skip them (isTemporaryName).
//
// Tests can inject faults: a failed step (as on a full disk) or a crash, after
// which every later file change of this class does nothing, as if the process had
// died there; setFaultInjector(nullptr) "restarts" it.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

class AtomicFile {
 public:
  explicit AtomicFile(const QString& path);
  // Removes a temporary file that was written but not committed.
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Writes data to a new temporary file beside the target and flushes it.
  bool write(const QByteArray& data);
  // Renames the written temporary file over the target.
  bool commit();
  void discard();

  const QString& path() const { return path_; }
  const QString& error() const { return error_; }

  // write() then commit(); the error (if any) goes to *error.
  static bool writeFile(const QString& path, const QByteArray& data, QString* error = nullptr);
  // Copies a file's bytes to a new target the same way.
  static bool copyFile(const QString& from, const QString& to, QString* error = nullptr);
  // Removes a file; true when it is gone (or was never there).
  static bool remove(const QString& path);
  static bool isTemporaryName(const QString& fileName);

  enum class Step { Write, Commit, Remove };
  enum class Fault {
    None,
    Fail,   // the step fails and cleans up after itself
    Crash,  // Write leaves half the data in the temporary file, Commit and Remove do
            // nothing; from then on every change fails until the injector is reset
  };
  using FaultInjector = std::function<Fault(Step step, const QString& path)>;
  static void setFaultInjector(FaultInjector injector);

 private:
  QString path_;
  QString tempPath_;
  QString error_;
  bool written_ = false;
};
