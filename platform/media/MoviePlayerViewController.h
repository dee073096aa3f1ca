// The full-screen movie player: plays a movie file once, from the start, each picture
// at its own time on Scheduler::current() and the sound through SoundOutput (silent
// where the machine has no sound output), then closes itself. Its Done button closes
// it at any time. Present it modally; it dismisses itself. A movie that cannot be
// played shows why, with the Done button. Pictures are decoded on the main thread as
// they fall due, which small movies afford. Main thread only.
#pragma once

#include <QImage>
#include <QLabel>
#include <QPointer>
#include <deque>
#include <memory>
#include <optional>

#include "platform/media/AudioSampleBuffer.h"
#include "platform/media/MovieDecoder.h"
#include "platform/media/SoundOutput.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewController.h"

class MoviePlayerViewController : public ViewController {
  Q_OBJECT

 public:
  static constexpr double kFrameInterval = 1.0 / 60.0;
  // Sound goes to the device this far ahead of the picture, for the device's own delay.
  static constexpr double kSoundLead = 0.1;

  explicit MoviePlayerViewController(QString moviePath);
  ~MoviePlayerViewController() override;

  const QString& moviePath() const { return moviePath_; }
  ImageButton* doneButton() const { return doneButton_.data(); }
  ImageView* pictureView() const { return pictureView_.data(); }
  // Shown only when the movie cannot be played.
  QLabel* errorLabel() const { return errorLabel_.data(); }
  // The picture on screen (null before the first) and its time in the movie.
  QImage currentPicture() const { return currentPicture_; }
  double currentTime() const { return currentTime_; }
  bool isPlaying() const { return tickTimer_ != 0; }
  // What could not be played; empty when all went well.
  const QString& error() const { return error_; }

  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  // Closes the player.
  void done();

 private:
  void startPlaying();
  void tick();
  void stopPlaying();
  void showError(const QString& reason);
  // Decodes the next picture into nextPicture_; the sound met on the way waits in sound_.
  void decodeNext();

  QString moviePath_;
  QPointer<ImageView> pictureView_;
  QPointer<ImageButton> doneButton_;
  QPointer<QLabel> errorLabel_;
  MovieDecoder decoder_;
  std::unique_ptr<SoundOutput> soundOutput_;
  std::optional<MovieDecoder::Picture> nextPicture_;
  std::deque<AudioSampleBuffer> sound_;
  QImage currentPicture_;
  double currentTime_ = 0;
  double startTime_ = 0;
  int tickTimer_ = 0;
  bool played_ = false;
  QString error_;
};
