// Test entry: a QApplication exists for every test so that main-thread hand-offs,
// fonts and image plugins behave as in the programs. User defaults go to a temporary
// file, never to the user's own settings.
#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/UserDefaults.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir settingsDir;
  UserDefaults::setStandardUserDefaultsFile(settingsDir.filePath("defaults.ini"));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
