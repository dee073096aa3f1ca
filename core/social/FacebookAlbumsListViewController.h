// The album list, first screen of the FacebookPhotoBrowser: logs in with the
// permission to read photos, lists the user's albums (every page) with their
// covers, and on a touched album reads its photos and pushes the album's grid.
// A failed request ends, once its alert is answered, with the browser closed; the
// login stays unless Facebook refused it. A failed login closes the browser and
// keeps any login.
// Main thread only.
#pragma once

#include <QJsonArray>
#include <QPointer>

#include "core/screens/GridView.h"
#include "platform/facebook/FacebookSession.h"
#include "platform/ui/AlertViewDelegate.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/ViewController.h"

class FacebookPhotoBrowser;

class FacebookAlbumsListViewController : public ViewController,
                                         public GridViewDataSource,
                                         public GridViewDelegate,
                                         public AlertViewDelegate {
  Q_OBJECT

 public:
  static constexpr int kNoAlbumAlertTag = 0;
  static constexpr int kRequestErrorAlertTag = 2;

  FacebookAlbumsListViewController();
  ~FacebookAlbumsListViewController() override;

  const QJsonArray& albums() const { return albums_; }
  int currentSelectedIndex() const { return currentSelectedIndex_; }
  NavigationBar* navigationBar() const { return bar_.data(); }
  // The list, one album a row.
  GridView* tableView() const { return tableView_.data(); }
  ProgressOverlay* progressOverlay() const { return overlay_.data(); }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;

  void login();
  void sessionStateChanged(FacebookSession* session, FacebookSession::State state,
                           const std::optional<FacebookError>& error);
  void loadFacebookData();
  void cancel();
  void logout();

  int numberOfItemsInGridView(GridView* gridView) override;
  GridViewCell* gridViewCellForItemAtIndex(GridView* gridView, int index) override;
  SizeF portraitGridCellSizeForGridView(GridView* gridView) override;
  void gridViewDidSelectItemAtIndex(GridView* gridView, int index) override;
  void alertView(AlertView* alertView, int clickedButtonAtIndex) override;

 private:
  FacebookPhotoBrowser* browser() const;
  void albumsLoaded(const FacebookGraphClient::Response& answer);
  void photosLoaded(const FacebookGraphClient::Response& answer);
  void showOverlay();
  void hideOverlay();

  QJsonArray albums_;
  int currentSelectedIndex_ = -1;
  QPointer<NavigationBar> bar_;
  QPointer<GridView> tableView_;
  QPointer<ProgressOverlay> overlay_;
};
