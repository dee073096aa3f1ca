#include "platform/media/MoviePlayerViewController.h"

#include "platform/DeviceProfile.h"
#include "platform/LocalizedTexts.h"
#include "platform/Log.h"
#include "platform/Scheduler.h"

MoviePlayerViewController::MoviePlayerViewController(QString moviePath) : moviePath_(std::move(moviePath)) {}

MoviePlayerViewController::~MoviePlayerViewController() { stopPlaying(); }

void MoviePlayerViewController::viewDidLoad() {
  View* root = view();
  const SizeF screen = DeviceProfile::current().screenBounds;
  root->setBackgroundColor(Qt::black);

  pictureView_ = new ImageView;
  pictureView_->setFrame(RectF(PointF(), screen));
  pictureView_->setContentMode(ContentMode::ScaleAspectFit);
  root->addSubview(pictureView_);

  auto* holder = new View(RectF(20, screen.height / 2 - 60, screen.width - 40, 120), nullptr);
  errorLabel_ = new QLabel(holder);
  errorLabel_->setGeometry(0, 0, int(holder->frame().width()), int(holder->frame().height()));
  errorLabel_->setAlignment(Qt::AlignCenter);
  errorLabel_->setWordWrap(true);
  QPalette palette = errorLabel_->palette();
  palette.setColor(QPalette::WindowText, Qt::white);
  errorLabel_->setPalette(palette);
  QFont font = errorLabel_->font();
  font.setPixelSize(15);
  errorLabel_->setFont(font);
  errorLabel_->hide();
  root->addSubview(holder);

  doneButton_ = new ImageButton;
  doneButton_->setPressedByEscape(true);
  doneButton_->setFrame(RectF(10, 10, 72, 32));
  doneButton_->setTitle(LocalizedTexts::text(QStringLiteral("movie player done")));
  doneButton_->setTitleColor(Qt::white);
  doneButton_->setBackgroundColor(QColor(40, 40, 40, 200));
  doneButton_->setCornerRadius(8);
  connect(doneButton_, &ImageButton::touchUpInside, this, [this] { done(); });
  root->addSubview(doneButton_);
}

void MoviePlayerViewController::viewDidAppear(bool) {
  // A movie plays once: coming back on screen (after something covered the player)
  // does not start it again.
  if (played_) return;
  played_ = true;
  startPlaying();
}

void MoviePlayerViewController::viewWillDisappear(bool) { stopPlaying(); }

void MoviePlayerViewController::startPlaying() {
  QString error;
  if (!decoder_.open(moviePath_, &error)) return showError(error);
  if (decoder_.hasSound()) {
    soundOutput_ = std::make_unique<SoundOutput>();
    soundOutput_->start(decoder_.soundFormat());
  }
  decodeNext();
  if (!nextPicture_) return showError(error_.isEmpty() ? QStringLiteral("The movie has no picture.") : error_);
  startTime_ = Scheduler::current().now();
  tick();
}

void MoviePlayerViewController::decodeNext() {
  std::vector<AudioSampleBuffer> sound;
  QString error;
  nextPicture_ = decoder_.nextPicture(&sound, &error);
  for (AudioSampleBuffer& buffer : sound) sound_.push_back(std::move(buffer));
  if (!error.isEmpty()) {
    // What came before the damaged part plays; the rest is told in the log.
    Log::write(QStringLiteral("MoviePlayer: %1").arg(error));
    if (currentPicture_.isNull() && !nextPicture_) error_ = error;
  }
}

void MoviePlayerViewController::tick() {
  tickTimer_ = 0;
  const double t = Scheduler::current().now() - startTime_;
  while (nextPicture_ && nextPicture_->time <= t) {
    currentPicture_ = nextPicture_->image;
    currentTime_ = nextPicture_->time;
    decodeNext();
  }
  if (pictureView_ && !currentPicture_.isNull()) pictureView_->setImage(Image(currentPicture_));
  while (!sound_.empty() && double(sound_.front().presentationTimeUs) / 1e6 <= t + kSoundLead) {
    if (soundOutput_) soundOutput_->play(sound_.front());
    sound_.pop_front();
  }
  if (!nextPicture_ && t >= std::max(decoder_.duration(), currentTime_)) {
    // The end: the sound still on its way is played out before the player closes.
    if (soundOutput_) soundOutput_->finish();
    done();
    return;
  }
  tickTimer_ = Scheduler::current().callAfter(kFrameInterval, [self = QPointer<MoviePlayerViewController>(this)] {
    if (self) self->tick();
  });
}

void MoviePlayerViewController::stopPlaying() {
  if (tickTimer_ != 0) Scheduler::current().cancel(tickTimer_);
  tickTimer_ = 0;
  if (soundOutput_) soundOutput_->stop();
  soundOutput_.reset();
  sound_.clear();
  decoder_.close();
  nextPicture_.reset();
}

void MoviePlayerViewController::showError(const QString& reason) {
  error_ = reason;
  Log::write(QStringLiteral("MoviePlayer: %1").arg(reason));
  stopPlaying();
  if (!errorLabel_) return;
  errorLabel_->setText(LocalizedTexts::text(QStringLiteral("movie player error")) + QLatin1Char('\n') + reason);
  errorLabel_->show();
}

void MoviePlayerViewController::done() {
  stopPlaying();
  dismissModalViewControllerAnimated(true);
}
