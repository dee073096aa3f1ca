// Asks the user for one photo file (JPEG or PNG), starting in the user's pictures
// folder, without blocking: pickPhoto() returns at once and the answer comes later on
// the main thread (an empty path when the user cancelled). The default opens a
// QFileDialog with open(); tests install their own dialog with setCurrent().
#pragma once

#include <QString>
#include <functional>

class QWidget;

class FileDialog {
 public:
  using Answer = std::function<void(const QString& path)>;
  virtual ~FileDialog() = default;

  // `parent` keeps the dialog above the application's window (may be null).
  virtual void pickPhoto(QWidget* parent, const QString& title, Answer answer) = 0;

  // The user's pictures folder (XDG), else the home folder.
  static QString picturesFolder();

  static FileDialog& current();
  // Installs a dialog the caller keeps alive while it is current; nullptr restores
  // the QFileDialog one.
  static void setCurrent(FileDialog* dialog);
};
