/*
 * Builds and runs the face chooser. loadInterface adds the back button and the instruction label
 * to the root view, using the tablet layout when the interface name ends in "-iPad". viewDidLoad
 * fills in the message with the number of faces shown and lays out the slot buttons, tagging each
 * with its position. Tapping a filled slot calls goToFace, which turns off touches, opens the
 * temporary photo and crops around the face on a background thread, then on the main thread either
 * shows an alert or hands the crop to PhotoRoad and pushes the markers screen.
 */
#include "core/screens/KelvoFaceChooserViewController.h"
#include "core/screens/HousePalette.h"
#include "core/screens/ScreenStyle.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>

#include "core/screens/KelvoImagePicker.h"
#include "core/screens/PhotoRoad.h"
#include "platform/ApplicationQuit.h"
#include "platform/BackgroundThreads.h"
#include "platform/DeviceProfile.h"
#include "platform/LocalizedTexts.h"
#include "platform/Log.h"
#include "platform/PhotoFile.h"
#include "platform/PrivateTempFolder.h"
#include "platform/ResourceLoader.h"
#include "platform/ui/FailureAlert.h"
#include "platform/ui/NavigationController.h"

KelvoFaceChooserViewController::KelvoFaceChooserViewController(const QString& nibName) : ViewController(nibName) {}

// Buttons already destroyed are skipped.
QList<ImageButton*> KelvoFaceChooserViewController::faceButtons() const {
  QList<ImageButton*> buttons;
  for (const QPointer<ImageButton>& b : faceButtons_)
    if (b) buttons.append(b.data());
  return buttons;
}

void KelvoFaceChooserViewController::loadInterface(const QString& nibName, View* root) {
  const bool tablet = nibName.endsWith(QLatin1String("-iPad"));
  const SizeF screen = DeviceProfile::current().screenBounds;
  root->setBackgroundColor(HousePalette::cream());

  backButton_ = new ImageButton;
  backButton_->setPressedByEscape(true);
  backButton_->setImage(ResourceLoader::imageNamed(QStringLiteral("choose-back.png")));
  backButton_->sizeToFit();
  backButton_->setFrame(RectF(tablet ? 16.0f : 6.0f, tablet ? 16.0f : 6.0f, backButton_->frame().width(),
                              backButton_->frame().height()));
  connect(backButton_, &ImageButton::touchUpInside, this, [this] { back(); });
  root->addSubview(backButton_);

  // The instruction line sits between the back button and the first row of faces.
  const float top = tablet ? 150.0f : 8.0f;
  const float height = tablet ? 80.0f : 48.0f;
  const float inset = tablet ? 120.0f : 56.0f;
  // The holder spans the screen less the inset on each side: on a 320-point screen the phone
  // layout gives 208 points at x 56.
  auto* holder = new View(RectF(inset, top, screen.width - 2.0f * inset, height), nullptr);
  messageLabel_ = new QLabel(holder);
  messageLabel_->setGeometry(0, 0, int(holder->frame().width()), int(height));
  ScreenStyle::styleMessageLabel(messageLabel_, tablet ? 24 : 15);
  root->addSubview(holder);
}

void KelvoFaceChooserViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  View* root = view();
  // The label's presence shows the interface is already built, so it is not built twice.
  if (!messageLabel_) loadInterface(interfaceName(QStringLiteral("FaceChooserViewController")), root);

  const int n = int(facesInfos_.size());
  // The message counts at most six faces even when more were found.
  const int shown = std::min(n, kMaxFaces);
  messageLabel_->setText(LocalizedTexts::text(QStringLiteral("face chooser message")).arg(shown));

  const DeviceProfile device = DeviceProfile::current();
  const float screenWidth = device.screenBounds.width;
  // Fewer than three faces get two 150-point slots stacked 165 points apart. Otherwise six
  // 120-point slots sit in two columns 135 apart, 255 points wide in all and centred; slot 3 lands
  // at column 1, row 1.
  const int slotCount = n < 3 ? 2 : kMaxFaces;
  const float top = device.isTablet() ? 250.0f : 60.0f;
  for (int j = 0; j < slotCount; ++j) {
    auto* button = new ImageButton;
    button->setTag(j);
    if (n >= 3) {
      button->setBackgroundImage(ResourceLoader::imageNamed(QStringLiteral("face-chooser-photo-bg-120.png")));
      button->setFrame(RectF((screenWidth - 255.0f) / 2.0f + float(j % 2) * 135.0f, top + float(j / 2) * 135.0f,
                             120.0f, 120.0f));
    } else {
      button->setBackgroundImage(ResourceLoader::imageNamed(QStringLiteral("face-chooser-photo-bg-150.png")));
      button->setFrame(RectF(screenWidth / 2.0f - 75.0f, top + float(j) * 165.0f, 150.0f, 150.0f));
    }
    // Slots beyond the faces stay disabled with their background alone; with seven or more faces
    // only the first six get slots.
    if (j < n) {
      button->setImage(facesInfos_[size_t(j)].thumbnail);
      button->setImageEdgeInsets(EdgeInsets{6.0f, 6.0f, 6.0f, 6.0f});
      auto* shadow = new QGraphicsDropShadowEffect(button);
      shadow->setColor(QColor::fromRgbF(0.0f, 0.0f, 0.0f, 0.5f));
      shadow->setOffset(0.0, 0.0);
      shadow->setBlurRadius(5.0);
      button->setGraphicsEffect(shadow);
      connect(button, &ImageButton::touchUpInside, this, [this, button] { goToFace(button); });
    } else {
      button->setEnabled(false);
    }
    root->addSubview(button);
    faceButtons_.append(button);
  }
}

void KelvoFaceChooserViewController::viewDidUnload() {
  ViewController::viewDidUnload();
  messageLabel_ = nullptr;
  faceButtons_.clear();
}

void KelvoFaceChooserViewController::goToFace(ImageButton* sender) {
  const int tag = sender ? sender->tag() : -1;
  // A null sender or a tag beyond the faces does nothing.
  if (tag < 0 || tag >= int(facesInfos_.size())) return;
  // A copy of the face travels with the callback.
  const FaceDetector::FaceInfo face = facesInfos_[size_t(tag)];

  // The photo may be large: it is read and the face's part decoded off the main
  // thread, one tap at a time.
  view()->setUserInteractionEnabled(false);
  const QString path = PrivateTempFolder::filePath(QStringLiteral("original.jpg"));
  BackgroundThreads::startThen(
      alive_,
      [path, bounds = face.bounds] {
        // An empty path means no private temporary folder; the empty result's null image leads to
        // the alert below.
        if (path.isEmpty()) {
          Log::write(QStringLiteral("KelvoFaceChooserViewController: no private temporary folder"));
          return FaceDetector::Cropped();
        }
        PhotoFile::OpenResult photo = PhotoFile::open(path);
        if (!photo.ok()) {
          Log::writef("KelvoFaceChooserViewController: %s", qPrintable(photo.error));
          return FaceDetector::Cropped();
        }
        // The part serves the screens only: the program's quit never waits for it.
        photo.file->setStopCheck(&ApplicationQuit::begun);
        return FaceDetector::croppedAroundFace(*photo.file, bounds);
      },
      [this, face](FaceDetector::Cropped cropped) {
        // Touches come back first, so every outcome, including quit and failure, leaves the screen
        // usable.
        view()->setUserInteractionEnabled(true);
        if (ApplicationQuit::begun()) return;
        // Without the face's part the markers would open on another photo: the person
        // is told and stays, to go back and pick again.
        if (cropped.image.isNull()) {
          FailureAlert::show(LocalizedTexts::text(QStringLiteral("photo unreadable title")),
                             LocalizedTexts::text(QStringLiteral("photo copy unreadable text")));
          return;
        }
        // The crop and the face's points are handed over before the markers screen is built.
        PhotoRoad::takeFoundFace(cropped, face);
        std::shared_ptr<ViewController> marks = KelvoImagePicker::screenNamed(
            QStringLiteral("MarksViewController"), interfaceName(QStringLiteral("MarksViewController")));
        // Without that screen or a navigation controller nothing is pushed and the chooser stays.
        if (marks && navigationController()) navigationController()->pushViewController(marks, true);
      });
}

void KelvoFaceChooserViewController::back() {
  // Outside a navigation stack the button does nothing.
  if (navigationController()) navigationController()->popViewControllerAnimated(true);
}
