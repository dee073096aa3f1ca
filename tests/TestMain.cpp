// Test entry: a QApplication exists for every test so that main-thread hand-offs,
// fonts and image plugins behave as in the programs. The user's folders (data,
// caches, settings, runtime) point into one temporary folder, so no test reads or
// leaves files in the real home folder.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/BackgroundThreads.h"
#include "platform/UserDefaults.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir home;
  for (const char* variable : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"}) {
    const QString folder = home.filePath(QString::fromLatin1(variable).toLower());
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv(variable, folder.toLocal8Bit());
  }
  QApplication app(argc, argv);
  UserDefaults::setStandardUserDefaultsFile(home.filePath("defaults.ini"));
  ::testing::InitGoogleTest(&argc, argv);
  const int status = RUN_ALL_TESTS();
  // As the programs do: work a test left running (a late detection) ends before the
  // application object and the libraries' finalisers, which it still draws with.
  BackgroundThreads::waitForAll();
  return status;
}
