// The photos of one Facebook album as a grid of 75 x 75 thumbnails in 79 x 79
// slots, under a bar with the album's name and a back button. A touched photo's
// full picture is downloaded (not kept on disk) and handed to the browser's
// delegate; a failed download only tells the user, who may touch another photo.
// Main thread only.
#pragma once

#include <QList>
#include <QPointer>
#include <QString>

#include "core/screens/GridView.h"
#include "platform/Image.h"
#include "platform/facebook/FacebookError.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/ViewController.h"

struct HttpResponse;

class FacebookAlbumViewController : public ViewController, public GridViewDataSource, public GridViewDelegate {
  Q_OBJECT

 public:
  struct Photo {
    QString thumbnail;  // the photo's "picture"
    QString source;     // its full-size picture
  };
  static constexpr float kSlotSize = 79.0f;
  static constexpr float kInset = 2.0f;

  explicit FacebookAlbumViewController(QList<Photo> photos);
  ~FacebookAlbumViewController() override;

  const QList<Photo>& photos() const { return _photos; }
  GridView* gridView() const { return gridView_.data(); }
  NavigationBar* navigationBar() const { return bar_.data(); }
  ProgressOverlay* progressOverlay() const { return overlay_.data(); }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  int numberOfItemsInGridView(GridView* gridView) override;
  GridViewCell* gridViewCellForItemAtIndex(GridView* gridView, int index) override;
  SizeF portraitGridCellSizeForGridView(GridView* gridView) override;
  void gridViewDidSelectItemAtIndex(GridView* gridView, int index) override;

  void imageDownloaderDidFinishWithImage(const Image& image);
  void imageDownloaderDidFailWithError(const FacebookError& error);

 private:
  void back();

  QList<Photo> _photos;
  QPointer<NavigationBar> bar_;
  QPointer<GridView> gridView_;
  QPointer<ProgressOverlay> overlay_;
  int download_ = 0;
  bool decoding_ = false;  // the downloaded picture is being decoded
};
