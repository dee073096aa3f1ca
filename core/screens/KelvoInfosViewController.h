// The infos screen: the version, links to the web site, Facebook and Twitter pages
// and the sibling products, and a button that opens the copyrights page over it.
// The home screen shows it modally on the phone (closed by its back button) and in
// a popover on the tablet (no back button; a tap outside closes it). Links open in
// the desktop's browser (BrowserLink), with an alert when none took them. Main thread
// only.
#pragma once

#include <QLabel>
#include <QPointer>
#include <functional>
#include <memory>

#include "core/screens/CopyrightsView.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/ViewController.h"

class KelvoInfosViewController : public ViewController {
  Q_OBJECT

 public:
  // The sibling products' corner button on the phone comes with the promotion code;
  // without a maker the screen has none.
  class MoreAppsButton {
   public:
    virtual ~MoreAppsButton() = default;
    // The button's view, owned by the screen's root view once placed.
    virtual View* view() = 0;
    virtual void check() = 0;
  };
  using MoreAppsButtonMaker = std::function<std::unique_ptr<MoreAppsButton>()>;
  static void setMoreAppsButtonMaker(MoreAppsButtonMaker maker);

  // The content block's size; the tablet's popover takes this size.
  static SizeF contentSize() { return SizeF(320.0f, 480.0f); }

  explicit KelvoInfosViewController(const QString& nibName = QStringLiteral("InfosViewController"));
  ~KelvoInfosViewController() override;

  // Outlets.
  QLabel* siteLabel() const { return siteLabel_.data(); }
  QLabel* facebookLabel() const { return facebookLabel_.data(); }
  QLabel* twitterLabel() const { return twitterLabel_.data(); }
  QLabel* alsoLabel() const { return alsoLabel_.data(); }
  QLabel* copyrightLabel() const { return copyrightLabel_.data(); }
  QLabel* creditsLabel() const { return creditsLabel_.data(); }
  QLabel* versionLabel() const { return versionLabel_.data(); }
  ImageButton* backButton() const { return backButton_.data(); }
  View* mainView() const { return mainView_.data(); }
  MoreAppsButton* moreAppsButton() const { return moreAppsButton_.get(); }
  // The link buttons by action, for the screen's own layout and for tests.
  ImageButton* linkButton(const QString& key) const;
  ImageButton* copyrightsButton() const { return copyrightsButton_.data(); }
  CopyrightsView* copyrightsView() const { return copyrightsView_.data(); }

  // Lays out "InfosViewController".
  void loadInterface(const QString& nibName, View* view) override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  bool prefersStatusBarHidden() const { return true; }

  void close();
  void openSite();
  void openFacebook();
  void openTwitter();
  void openTarvek();
  void openDunmir();
  void openVesprane();
  void openKaplin();
  void openSelvik();
  void openCopyrights();

  // "v " and the application's version (QCoreApplication::applicationVersion()).
  static QString versionText();

 private:
  // Opens the URL whose text is the localized value of `key`.
  void openLink(const QString& key);
  ImageButton* makeLinkButton(View* parent, const QString& key, const RectF& frame, const QString& picture);

  QPointer<QLabel> siteLabel_;
  QPointer<QLabel> facebookLabel_;
  QPointer<QLabel> twitterLabel_;
  QPointer<QLabel> alsoLabel_;
  QPointer<QLabel> copyrightLabel_;
  QPointer<QLabel> creditsLabel_;
  QPointer<QLabel> versionLabel_;
  QPointer<ImageButton> backButton_;
  QPointer<ImageButton> copyrightsButton_;
  QPointer<View> mainView_;
  QPointer<CopyrightsView> copyrightsView_;
  QList<QPair<QString, QPointer<ImageButton>>> linkButtons_;
  std::unique_ptr<MoreAppsButton> moreAppsButton_;
};
