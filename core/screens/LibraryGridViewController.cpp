/*
 * Shows the photo library as a grid of thumbnails, two cells per entry (its original, then its old
 * picture), padded at the start with placeholder pictures up to a per-device minimum. update reads
 * and sorts the entry list and reloads the grid, which then asks this controller for counts, cells
 * and sizes. Thumbnails come from a cache that reports finished decodes through thumbnailReady,
 * which refreshes matching visible cells. A touch on an entry cell reports its name to the
 * delegate and records whether the original was touched.
 */
#include "core/screens/LibraryGridViewController.h"

#include <QEvent>
#include <QGuiApplication>
#include <algorithm>
#include <atomic>

#include "core/library/LibraryManager.h"
#include "core/screens/LibraryGridViewCell.h"
#include "core/screens/LibraryGridViewControllerDelegate.h"
#include "platform/DeviceProfile.h"
#include "platform/ResourceLoader.h"

namespace {
// Shared by all instances; each constructor resets it from the device.
std::atomic<int> minimumCells{4};

bool tablet() { return DeviceProfile::current().isTablet(); }
}  // namespace

// Thumbnails are decoded for the cell size, not the larger slot; the pixel ratio falls back to 1
// when no application object exists yet.
LibraryGridViewController::LibraryGridViewController()
    : thumbnails_([this](const QString& path) { thumbnailReady(path); }, cellSize(),
                  qGuiApp ? float(qGuiApp->devicePixelRatio()) : 1.0f) {
  minimumCells = tablet() ? 6 : 4;
}

LibraryGridViewController::~LibraryGridViewController() = default;

SizeF LibraryGridViewController::cellSize() { return tablet() ? SizeF(150.0f, 200.0f) : SizeF(110.0f, 165.0f); }

// Each slot is the cell plus 12 by 10 points on a phone, 12 by 12 on a tablet.
SizeF LibraryGridViewController::slotSize() { return tablet() ? SizeF(162.0f, 212.0f) : SizeF(122.0f, 175.0f); }

float LibraryGridViewController::topContentInset() { return tablet() ? 10.0f : 12.0f; }

int LibraryGridViewController::minimumCellCount() { return minimumCells; }

QString LibraryGridViewController::placeholderName(int k) {
  return tablet() ? QStringLiteral("home-default-%1-ipad.jpg").arg(k) : QStringLiteral("home-default-%1.jpg").arg(k);
}

void LibraryGridViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  View* root = view();
  root->setBackgroundColor(Qt::transparent);
  gridView_ = new GridView(root->bounds());
  gridView_->setShowsVerticalScrollIndicator(false);
  gridView_->setOpaque(false);
  EdgeInsets inset;
  inset.top = topContentInset();
  gridView_->setContentInset(inset);
  gridView_->setDataSource(this);
  gridView_->setDelegate(this);
  root->addSubview(gridView_);
  root->installEventFilter(this);
}

void LibraryGridViewController::viewDidUnload() {
  // With the pointer cleared, update and thumbnailReady leave the grid alone until the view loads
  // again.
  gridView_.clear();
  ViewController::viewDidUnload();
}

bool LibraryGridViewController::eventFilter(QObject* watched, QEvent* event) {
  // The grid fills the controller's view, whatever frame its host gives that view.
  if (event->type() == QEvent::Resize && gridView_ && watched == gridView_->parent())
    gridView_->setFrame(static_cast<View*>(watched)->bounds());
  return ViewController::eventFilter(watched, event);
}

void LibraryGridViewController::update() {
  QStringList files = LibraryManager::sharedManager().getPhotosList();
  // Plain code-unit order, oldest entry first (entry names grow with their date).
  std::sort(files.begin(), files.end(), [](const QString& a, const QString& b) { return a.compare(b) < 0; });
  filesArray_ = files;
  numPhotos_ = static_cast<int>(files.size());
  if (!gridView_) return;
  // Hidden widgets hear of their new size late; the grid takes the model frame now.
  gridView_->setFrame(view()->bounds());
  gridView_->reloadData();
}

// Both operands are even, so the count is even and entry cells keep even indexes for originals.
// Phone, one entry: max(2, 4) - 2 = 2.
int LibraryGridViewController::placeholderCount() const {
  const int entries = 2 * static_cast<int>(filesArray_.size());
  return std::max(entries, minimumCells.load()) - entries;
}

QString LibraryGridViewController::entryName(int index) const {
  // Each entry spans two cells after the placeholders: with p = 2, indexes 2 and 3 both give j =
  // 0.
  const int j = (index - placeholderCount()) / 2;
  if (j < 0 || j >= filesArray_.size()) return QString();
  QString name = filesArray_.at(j);
  const int dot = name.lastIndexOf(QLatin1Char('.'));
  // A name whose only dot is its first character is kept whole.
  if (dot > 0) name.truncate(dot);
  return name;
}

int LibraryGridViewController::numberOfItemsInGridView(GridView*) {
  return std::max(2 * static_cast<int>(filesArray_.size()), minimumCells.load());
}

GridViewCell* LibraryGridViewController::gridViewCellForItemAtIndex(GridView* gridView, int index) {
  const QString identifier = QString::fromLatin1(kCellIdentifier);
  auto* cell = static_cast<LibraryGridViewCell*>(gridView->dequeueReusableCellWithIdentifier(identifier));
  if (!cell) {
    const SizeF size = cellSize();
    cell = new LibraryGridViewCell(RectF(0.0f, 0.0f, size.width, size.height), identifier);
    cell->setSelectionGlowColor(Qt::white);
  }
  const int p = placeholderCount();
  if (index < p) {
    // Placeholder pictures are numbered after the entries' cells: with one entry on a phone,
    // indexes 0 and 1 take pictures 3 and 4; with none, 1 to 4.
    const int k = 2 * static_cast<int>(filesArray_.size()) + index + 1;
    cell->setImage(ResourceLoader::imageNamed(placeholderName(k)));
    cell->setEnabled(false);
    return cell;
  }
  // The rows two above and two below are decoded ahead, so that a scroll finds them
  // ready; asked before this cell's own, which the cache decodes first.
  const int ahead = 2 * std::max(1, gridView->numberOfColumns());
  // With three columns, cell 10 asks for cells 16 and 4; placeholders and indexes past the end are
  // skipped.
  for (int near : {index + ahead, index - ahead}) {
    if (near >= p && near < numberOfItemsInGridView(gridView)) thumbnails_.thumbnail(thumbnailPath(near));
  }
  // A thumbnail not decoded yet leaves an empty image until thumbnailReady fills it in.
  cell->setImage(thumbnails_.thumbnail(thumbnailPath(index)).value_or(Image()));
  cell->setEnabled(true);
  return cell;
}

QString LibraryGridViewController::thumbnailPath(int index) const {
  if (index < placeholderCount()) return QString();
  const QString name = entryName(index);
  if (name.isEmpty()) return QString();
  LibraryManager& library = LibraryManager::sharedManager();
  // Even indexes show the entry's original thumbnail, odd ones its old thumbnail.
  return index % 2 == 0 ? library.getOriginalThumbnailPathForName(name) : library.getOldThumbnailPathForName(name);
}

void LibraryGridViewController::thumbnailReady(const QString& path) {
  if (!gridView_) return;
  // Cells scrolled off get their picture from gridViewCellForItemAtIndex when they come back.
  for (int index : gridView_->indexesOfVisibleItems()) {
    if (thumbnailPath(index) != path) continue;
    auto* cell = static_cast<LibraryGridViewCell*>(gridView_->cellForItemAtIndex(index));
    if (!cell) continue;
    // Asked again rather than taken as told: the file may have changed meanwhile.
    if (const std::optional<Image> image = thumbnails_.thumbnail(path)) cell->setImage(*image);
  }
}

SizeF LibraryGridViewController::portraitGridCellSizeForGridView(GridView*) { return slotSize(); }

void LibraryGridViewController::gridViewDidSelectItemAtIndex(GridView* gridView, int index) {
  gridView->deselectItemAtIndex(index, false);
  // Placeholders, and delegates without the library protocol, get nothing.
  if (index < placeholderCount()) return;
  auto* receiver = dynamic_cast<LibraryGridViewControllerDelegate*>(delegate_.get());
  if (!receiver) return;
  // Set before the call, so it is already current while the delegate handles the name.
  isOriginal_ = index % 2 == 0;
  receiver->didTouchPhotoWithName(entryName(index));
}

RectF LibraryGridViewController::gridViewAdjustCellFrame(GridView*, RectF cellFrame, RectF withinGridCellFrame) {
  // Keeps the cell's own x and size but aligns its top with the slot's, so the slot's extra height
  // falls below the cell.
  return RectF(cellFrame.x(), withinGridCellFrame.y(), cellFrame.width(), cellFrame.height());
}
