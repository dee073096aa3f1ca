// FaceFinder over dlib: the HOG frontal face detector, then the 68-point shape
// predictor for the eyes and mouth. The predictor model takes about a second to read,
// so one shared finder per process loads it once, in the background from
// startLoading(); a detection waits for that load. A missing or unreadable model ends
// every detection as "no face", with a log line.
#pragma once

#include <QString>
#include <memory>

#include "platform/FaceFinder.h"

class DlibFaceFinder : public FaceFinder {
 public:
  // Where Debian's libdlib-data installs the 68-point model.
  static QString defaultModelPath();
  // The process-wide finder over the default model.
  static std::shared_ptr<DlibFaceFinder> shared();

  explicit DlibFaceFinder(QString modelPath);
  ~DlibFaceFinder() override;
  DlibFaceFinder(const DlibFaceFinder&) = delete;
  DlibFaceFinder& operator=(const DlibFaceFinder&) = delete;

  // Starts reading the model on a background thread; later calls do nothing.
  void startLoading();
  // Waits for the model; false when it could not be read (the reason was logged).
  bool waitUntilLoaded();

  std::optional<std::vector<FaceFeature>> featuresInImage(const QImage& upright) override;

 private:
  struct Models;
  std::unique_ptr<Models> m_;
};
