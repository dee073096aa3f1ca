// FaceFinder over dlib: the HOG frontal face detector, then the 68-point shape model
// for the eyes and mouth. Both take about a second each to build from dlib's own
// files, so one shared finder per process loads them once, in the background from
// startLoading(), and keeps them in a cache file of its own that later runs read in a
// few milliseconds (the shape model's tree leaves stay in the file until a detection
// reads them). A detection waits for the load. A missing or unreadable model
// ends every detection as "no face", with a log line; an unusable cache file is only
// logged and replaced.
#pragma once

#include <QString>
#include <memory>

#include "platform/FaceFinder.h"

class DlibFaceFinder : public FaceFinder {
 public:
  // Where Debian's libdlib-data installs the 68-point model.
  static QString defaultModelPath();
  // The user's cache folder for the models (XDG cache home).
  static QString defaultCacheFolder();
  // The process-wide finder over the default model and cache folder.
  static std::shared_ptr<DlibFaceFinder> shared();

  // Without a cache folder the models are read from dlib's files on every load.
  explicit DlibFaceFinder(QString modelPath, QString cacheFolder = QString());
  ~DlibFaceFinder() override;
  DlibFaceFinder(const DlibFaceFinder&) = delete;
  DlibFaceFinder& operator=(const DlibFaceFinder&) = delete;

  // Starts reading the models on a background thread; later calls do nothing.
  void startLoading();
  // Waits for the models; false when they could not be read (the reason was logged).
  bool waitUntilLoaded();
  // Waits for the load; true when the models came from the cache file.
  bool loadedFromCache() const;
  // Waits until the background work, the writing of a new cache file included, is
  // over. A process that exits should call it first, or the file is not written.
  void waitUntilIdle();

  std::optional<std::vector<FaceFeature>> featuresInImage(const QImage& upright) override;
  // One pass at the picture's own size: faces under about 80 pixels are not found.
  std::optional<std::vector<FaceFeature>> featuresInLiveImage(const QImage& upright) override;
  // One pass at the picture's own size, as for live images.
  std::optional<std::vector<FaceFeature>> featuresInLargerImage(const QImage& upright) override;

 private:
  std::vector<FaceFeature> featuresAtScale(const QImage& upright, int factor);

  struct Models;
  std::unique_ptr<Models> m_;
};
