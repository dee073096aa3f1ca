// Drives the home screen's grid of saved results: each library entry takes two
// cells side by side (original, then result), oldest first, after enough
// placeholder pictures to make up the device's minimum cell count. The entry list
// is read only by update(). Thumbnails are decoded off the main thread (a
// ThumbnailCache): a cell whose thumbnail is not ready yet shows empty and gets its
// picture when it is. A touched photo cell is reported to the delegate when it is a
// LibraryGridViewControllerDelegate; the delegate is not owned. Main thread only.
#pragma once

#include <QPointer>
#include <QStringList>

#include "core/library/ThumbnailCache.h"
#include "core/screens/GridView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WeakDelegate.h"

class LibraryGridViewController : public ViewController, public GridViewDataSource, public GridViewDelegate {
  Q_OBJECT

 public:
  static constexpr const char* kCellIdentifier = "cellIdentifier";

  // Sets the process-wide minimum cell count for the current device.
  LibraryGridViewController();
  ~LibraryGridViewController() override;

  // Sizes on the current device (points): the thumbnail cell and its slot.
  static SizeF cellSize();
  static SizeF slotSize();
  static float topContentInset();
  // The count set by the last constructor: 6 on a tablet, 4 on a phone.
  static int minimumCellCount();
  // The placeholder picture number k (1-based) of the current device.
  static QString placeholderName(int k);

  DelegateTarget* delegate() const { return delegate_.get(); }
  void setDelegate(DelegateTarget* delegate) { delegate_.reset(delegate); }
  bool isOriginal() const { return isOriginal_; }
  void setIsOriginal(bool isOriginal) { isOriginal_ = isOriginal; }
  int numPhotos() const { return numPhotos_; }
  void setNumPhotos(int numPhotos) { numPhotos_ = numPhotos; }
  const QStringList& filesArray() const { return filesArray_; }

  // Null until the view has loaded, and again after viewDidUnload.
  GridView* gridView() const { return gridView_.data(); }

  void viewDidLoad() override;
  void viewDidUnload() override;
  // Reads the library's entry list again and reloads the grid.
  void update();
  // Number of placeholder cells before the first entry.
  int placeholderCount() const;
  // Thumbnails asked for by shown cells and not decoded yet.
  int thumbnailsWaiting() const { return thumbnails_.waiting(); }

  int numberOfItemsInGridView(GridView* gridView) override;
  GridViewCell* gridViewCellForItemAtIndex(GridView* gridView, int index) override;
  SizeF portraitGridCellSizeForGridView(GridView* gridView) override;
  void gridViewDidSelectItemAtIndex(GridView* gridView, int index) override;
  RectF gridViewAdjustCellFrame(GridView* gridView, RectF cellFrame, RectF withinGridCellFrame) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QString entryName(int index) const;
  // The file of the thumbnail that item `index` shows; empty for a placeholder.
  QString thumbnailPath(int index) const;
  // A thumbnail has been decoded: the shown cells that wait for it get it.
  void thumbnailReady(const QString& path);

  QStringList filesArray_;
  WeakDelegate<DelegateTarget> delegate_;
  bool isOriginal_ = false;
  int numPhotos_ = 0;
  QPointer<GridView> gridView_;
  ThumbnailCache thumbnails_;
};
