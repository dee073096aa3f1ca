// The library's save (one entry of working-photo size, on its queue, to the end)
// and its listing of a library of 1000 entries.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "core/engine/ChoicesManager.h"
#include "core/library/LibraryManager.h"
#include "TarvekResourcesDir.h"

namespace {

// Scales the bundled sample to exactly w x h, ignoring its aspect ratio; when the sample cannot be
// loaded, a 64 x 64 dark cyan square stands in, so the sizes still hold.
Image photo(int w, int h) {
  QImage sample(QStringLiteral(TARVEK_RESOURCES_DIR "/sample/astronaut.png"));
  if (sample.isNull()) {
    sample = QImage(64, 64, QImage::Format_ARGB32_Premultiplied);
    sample.fill(Qt::darkCyan);
  }
  return Image(sample.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                   .convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

void BM_SaveEntry640x960(benchmark::State& state) {
  QTemporaryDir dir;
  LibraryManager& store = LibraryManager::sharedManager();
  store.setFolders(dir.filePath("data"), dir.filePath("cache"));
  ChoicesManager& session = ChoicesManager::sharedManager();
  session.setOriginalImage(photo(640, 960));
  // The old image is the original mirrored left to right, so the two pictures saved differ.
  session.setOldImage(Image(photo(640, 960).bitmap().mirrored(true, false)));
  session.setEyeLPos({200, 300});
  for (auto _ : state) {
    store.saveCurrentChoiceManager();
    // Waiting here puts the queued save's whole work into each iteration, not just its enqueueing.
    store.waitUntilIdle();
  }
}
// Real time, because the save's work runs off this thread, where processor time would miss it.
BENCHMARK(BM_SaveEntry640x960)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ListLibraryOf1000(benchmark::State& state) {
  QTemporaryDir dir;
  LibraryManager& store = LibraryManager::sharedManager();
  store.setFolders(dir.filePath("data"), dir.filePath("cache"));
  QDir().mkpath(dir.filePath("data/original"));
  for (int i = 0; i < 1000; ++i) {
    // Opening for writing creates an empty file; listing reads only names, so 1000 empty files
    // suffice.
    QFile f(dir.filePath(QStringLiteral("data/original/%1.png").arg(352530367891LL + i * 60000LL)));
    f.open(QIODevice::WriteOnly);
  }
  for (auto _ : state) {
    QStringList list = store.getPhotosList();
    benchmark::DoNotOptimize(list);
    // The count check ensures every created file was listed.
    if (list.size() != 1000) state.SkipWithError("wrong count");
  }
}
BENCHMARK(BM_ListLibraryOf1000)->Unit(benchmark::kMillisecond);

}  // namespace
