// What the fuzz targets of the maker's documents share: an offscreen application,
// user defaults, Library folder and picture cache in a temporary folder, a fixed
// calendar, and no way off the machine: the maker's server is an address that the
// HTTP client refuses to fetch, every other request goes to a proxy on a closed
// local port, and the desktop opens nothing (OfflineDesktop).
#pragma once

#include <QByteArray>
#include <QString>

class PromotionFuzzSetting {
 public:
  // Once, from LLVMFuzzerInitialize.
  static void install(int* argc, char*** argv);
  // Runs what an input queued (answers refused at once, callbacks, deletions), so
  // that nothing piles up from one input to the next.
  static void settle();
  // A QTemporaryDir template in memory when the machine has /dev/shm.
  static QString scratchTemplate();
  // Puts the bytes in place of a cache file, whole.
  static void writeFile(const QString& path, const QByteArray& bytes);
};
