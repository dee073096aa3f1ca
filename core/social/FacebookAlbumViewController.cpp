#include "core/social/FacebookAlbumViewController.h"

#include "core/social/FacebookPhotoBrowser.h"
#include "core/social/FacebookPhotoCell.h"
#include "core/social/FacebookScreenStyle.h"
#include "platform/DeviceProfile.h"
#include "platform/LocalizedTexts.h"
#include "platform/Log.h"
#include "platform/facebook/FacebookGraphClient.h"
#include "platform/net/HttpClient.h"
#include "platform/net/PictureDecoder.h"

namespace {
const QString kCellIdentifier = QStringLiteral("CellIdentifier");
QString localized(const char* key) { return LocalizedTexts::text(QString::fromLatin1(key)); }
}  // namespace

FacebookAlbumViewController::FacebookAlbumViewController(QList<Photo> photos) : _photos(std::move(photos)) {
  if (DeviceProfile::current().isTablet()) setContentSizeForViewInPopover(FacebookPhotoBrowser::kPopoverContentSize);
}

FacebookAlbumViewController::~FacebookAlbumViewController() {
  if (download_) HttpClient::shared().cancel(download_);
}

void FacebookAlbumViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  View* root = view();
  root->setBackgroundColor(Qt::white);
  bar_ = FacebookScreenStyle::addBar(this, root);
  const RectF bounds = root->bounds();
  gridView_ = new GridView(RectF(kInset, NavigationBar::kHeight, bounds.width() - 2.0f * kInset,
                                 bounds.height() - NavigationBar::kHeight));
  gridView_->setBackgroundColor(Qt::white);
  gridView_->setContentInset(EdgeInsets{kInset, 0.0f, kInset, 0.0f});
  gridView_->setDataSource(this);
  gridView_->setDelegate(this);
  root->addSubview(gridView_);
  bar_->raise();
  gridView_->reloadData();
}

void FacebookAlbumViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  FacebookScreenStyle::tintBar(bar_, this);
  // Back names the screen below, as a stack's back button does.
  NavigationController* stack = navigationController();
  if (bar_ && stack && stack->viewControllers().size() > 1 && !bar_->leftButton()) {
    const QString below = stack->viewControllers()[stack->viewControllers().size() - 2]->title();
    ImageButton* backButton = bar_->setLeftButton(below, NavigationBar::ButtonStyle::Back);
    connect(backButton, &ImageButton::touchUpInside, this, [this] { back(); });
  }
}

void FacebookAlbumViewController::back() {
  if (navigationController()) navigationController()->popViewControllerAnimated(true);
}

int FacebookAlbumViewController::numberOfItemsInGridView(GridView*) { return static_cast<int>(_photos.size()); }

SizeF FacebookAlbumViewController::portraitGridCellSizeForGridView(GridView*) { return SizeF(kSlotSize, kSlotSize); }

GridViewCell* FacebookAlbumViewController::gridViewCellForItemAtIndex(GridView* gridView, int index) {
  auto* cell = static_cast<FacebookPhotoCell*>(gridView->dequeueReusableCellWithIdentifier(kCellIdentifier));
  if (!cell) cell = new FacebookPhotoCell(RectF(0.0f, 0.0f, FacebookPhotoCell::kSize, FacebookPhotoCell::kSize), kCellIdentifier);
  cell->setImageURL(QUrl(_photos.at(index).thumbnail));
  return cell;
}

void FacebookAlbumViewController::gridViewDidSelectItemAtIndex(GridView* gridView, int index) {
  gridView->deselectItemAtIndex(index, false);
  if (download_ || decoding_) return;  // one picture at a time
  FacebookScreenStyle::showProgress(overlay_, view(), localized("loading"));
  // The full picture is the user's photo: fetched for this pick only, never cached.
  download_ = HttpClient::shared().send(
      HttpRequest::forPicture(QUrl(_photos.at(index).source)),
      [this](const HttpResponse& response) {
        download_ = 0;
        if (const std::optional<FacebookError> error =
                FacebookGraphClient::downloadError(response, QStringLiteral("the picture"))) {
          imageDownloaderDidFailWithError(*error);
          return;
        }
        // A photo of many megapixels would hold the screen still while it decodes.
        decoding_ = true;
        PictureDecoder::decodeLater(response.body, HttpClient::loggableUrl(response.url), PictureDecoder::kAnyPhotoSide,
                                    this, [this](const ImageLoadResult& decoded) {
                                      decoding_ = false;
                                      if (!decoded.ok()) {
                                        FacebookError error;
                                        error.kind = FacebookError::Kind::Malformed;
                                        error.localizedDescription = localized("facebook error picture");
                                        error.logText = decoded.error;
                                        imageDownloaderDidFailWithError(error);
                                        return;
                                      }
                                      imageDownloaderDidFinishWithImage(decoded.image);
                                    });
      },
      this);
}

void FacebookAlbumViewController::imageDownloaderDidFinishWithImage(const Image& image) {
  FacebookScreenStyle::hideProgress(overlay_);
  auto* browser = qobject_cast<FacebookPhotoBrowser*>(navigationController());
  if (!browser) return;
  if (FacebookPhotoBrowserDelegate* delegate = browser->delegate()) delegate->facebookPhotoBrowser(browser, image);
}

void FacebookAlbumViewController::imageDownloaderDidFailWithError(const FacebookError& error) {
  Log::write(QStringLiteral("FacebookAlbumViewController: ") + error.logText);
  FacebookScreenStyle::hideProgress(overlay_);
  FacebookScreenStyle::showRequestError(error, nullptr, 0);
}
