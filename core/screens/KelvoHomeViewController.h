// The home screen, root of the navigation stack: the library grid inside a photo
// frame, the start button (the photo sources themselves on the tablet), the infos
// button and the places of the promotion pieces. It restores or rolls the grid's
// scroll position on each appearance. The product subclass supplies the screens it
// opens (makePhotoSourceScreen, makeResultScreen, makeInfosScreen); on the tablet
// the screen's own KelvoImagePicker offers the photo sources. Main thread only.
#pragma once

#include <QLabel>
#include <QPointer>
#include <functional>
#include <memory>

#include "core/screens/AdBannerHost.h"
#include "core/screens/KelvoImagePicker.h"
#include "core/screens/LibraryGridViewController.h"
#include "core/screens/LibraryGridViewControllerDelegate.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationControllerDelegate.h"
#include "platform/ui/Popover.h"
#include "platform/ui/ViewController.h"

class KelvoHomeViewController : public ViewController,
                                public AdBannerHost,
                                public NavigationControllerDelegate,
                                public LibraryGridViewControllerDelegate {
  Q_OBJECT

 public:
  // A promotion piece shown on this screen (the more-apps button, the house-ad
  // banner): its view and the check that makes it look for something to show.
  class Promotion {
   public:
    virtual ~Promotion() = default;
    virtual View* view() = 0;
    virtual void check() = 0;
  };
  using PromotionMaker = std::function<std::unique_ptr<Promotion>(KelvoHomeViewController* home)>;
  // The pieces the promotion subsystem plugs in; a piece left empty is simply absent.
  struct Extras {
    PromotionMaker moreAppsButton;  // placed at the bottom-right corner of the hole
    PromotionMaker adBanner;        // slides down over the photo frame
    std::function<void()> askForReview;    // after a new result, when the session asks
    std::function<void()> checkForUpdate;  // on every appearance
  };
  static void setExtras(Extras extras);
  // The pieces plugged in so far, so that each subsystem can add its own.
  static Extras currentExtras();

  static constexpr double kScrollEffectDelay = 0.5;
  static constexpr double kBannerInDuration = 1.0;
  static constexpr double kBannerOutDuration = 0.5;

  explicit KelvoHomeViewController(const QString& nibName = interfaceName(QStringLiteral("HomeViewController")));
  ~KelvoHomeViewController() override;

  // Outlets (null before the view loads and after it unloads; the phone has no
  // source buttons nor message, the tablet no start button).
  View* photoFrame() const { return photoFrame_.data(); }
  View* holeView() const { return holeView_.data(); }
  ImageView* logo() const { return logo_.data(); }
  ImageButton* startButton() const { return startButton_.data(); }
  ImageButton* infoButton() const { return infoButton_.data(); }
  ImageButton* cameraButton() const { return cameraButton_.data(); }
  ImageButton* libraryButton() const { return libraryButton_.data(); }
  ImageButton* facebookButton() const { return facebookButton_.data(); }
  QLabel* messageLabel() const { return messageLabel_.data(); }
  Popover* popover() const { return popover_.get(); }
  Promotion* moreAppsButton() const { return moreAppsButton_.get(); }
  Promotion* adBanner() const { return adBanner_.get(); }
  // Tablet only; lives as long as the screen.
  KelvoImagePicker* imagePicker() const { return imagePicker_.get(); }
  LibraryGridViewController* library() const { return library_.get(); }
  bool makeRollAnim() const { return makeRollAnim_; }
  bool cancelScroll() const { return cancelScroll_; }

  bool prefersStatusBarHidden() const { return true; }

  void loadInterface(const QString& nibName, View* view) override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void viewDidUnload() override;

  // Actions.
  void start(View* sender = nullptr);
  virtual void startAction();
  void takePhoto(View* sender);
  void choosePicture(View* sender);
  void chooseFacebook(View* sender);
  void showInfo(View* sender);
  void scrollEffect();

  void didTouchPhotoWithName(const QString& name) override;
  // Before the stack comes back here: with more than two results the banner looks
  // again for something to show.
  void checkAdBanner() override;
  void adBannerIsAvailable(View* banner);
  void adBannerDidTouch(View* banner);
  void adBannerShouldClose(View* banner);
  void appDidBecomeActive();

  void navigationControllerWillShowViewController(NavigationController* navigationController,
                                                  ViewController* viewController, bool animated) override;
  void navigationControllerDidShowViewController(NavigationController* navigationController,
                                                 ViewController* viewController, bool animated) override;

 protected:
  // The screens this one opens; null means "not available" (logged, nothing opens).
  virtual std::shared_ptr<ViewController> makePhotoSourceScreen();
  virtual std::shared_ptr<ViewController> makeResultScreen(const QString& photoName, bool showOriginal);
  virtual std::shared_ptr<ViewController> makeInfosScreen();
  // Whether the camera source can be offered on the tablet.
  virtual bool isCameraSourceAvailable() const;
  // Gives the grid's view the frame the photo frame leaves it.
  void placeLibrary();

 private:
  void placeMoreAppsButton();

  QPointer<View> photoFrame_;
  QPointer<View> holeView_;
  QPointer<ImageView> logo_;
  QPointer<ImageButton> startButton_;
  QPointer<ImageButton> infoButton_;
  QPointer<ImageButton> cameraButton_;
  QPointer<ImageButton> libraryButton_;
  QPointer<ImageButton> facebookButton_;
  QPointer<QLabel> messageLabel_;
  std::unique_ptr<Popover> popover_;
  std::unique_ptr<Promotion> moreAppsButton_;
  std::unique_ptr<Promotion> adBanner_;
  std::unique_ptr<KelvoImagePicker> imagePicker_;
  std::shared_ptr<LibraryGridViewController> library_;
  bool makeRollAnim_ = false;
  bool cancelScroll_ = false;
  QMetaObject::Connection activeObserver_;
};
