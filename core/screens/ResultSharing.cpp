/*
 * Carries out the result screen's outward actions on the picture its preview shows. share hands
 * the upright bitmap to a share sheet, whose callback reports saving and copying. sendByMail
 * encodes a sharable version as JPEG and sends it through ToolActivity and the mailer. showTwitter
 * composes the hashtag text the same way. showFacebook builds the posting screen with the caller's
 * maker and presents it modally. The share callback checks a QPointer, so it does nothing once
 * this object is gone.
 */
#include "core/screens/ResultSharing.h"

#include <QBuffer>
#include <QPointer>

#include "core/engine/ImageUtils.h"
#include "core/screens/KelvoResultViewController.h"
#include "core/screens/ToolActivity.h"
#include "platform/DeviceProfile.h"
#include "platform/LocalizedTexts.h"
#include "platform/Log.h"
#include "platform/share/Mailer.h"
#include "platform/share/ShareSheet.h"
#include "platform/share/TweetComposer.h"
#include "platform/ui/FailureAlert.h"
#include "platform/ui/NoticeView.h"

namespace {

const QString kMailActivity = QStringLiteral("mail");
const QString kTweetActivity = QStringLiteral("tweet");

QString localized(const char* key) { return LocalizedTexts::text(QString::fromLatin1(key)); }

}  // namespace

ResultSharing::ResultSharing(KelvoResultViewController* screen) : QObject(screen), screen_(screen) {}

// An empty Image when the screen has no preview.
Image ResultSharing::shownImage() const { return screen_->preview() ? screen_->preview()->image() : Image(); }

void ResultSharing::share() {
  const QImage picture = shownImage().uprightBitmap();
  if (picture.isNull()) return;
  QPointer<ResultSharing> self(this);
  // Only saving and copying get an answer; other activities pass silently.
  auto* sheet = new ShareSheet(picture, [self](ShareSheet::Activity activity, bool succeeded, const QString& reason) {
    if (!self) return;
    if (activity == ShareSheet::Activity::SaveToPictures) self->reportSaveResult(succeeded, reason);
    if (activity == ShareSheet::Activity::CopyToClipboard) {
      if (succeeded) (new NoticeView(localized("copied picture")))->show();
      else FailureAlert::show(localized("copy failed title"), localized("copy failed text"));
    }
  });
  ImageButton* save = screen_->saveButton();
  // Anchored to the save button's frame, in the coordinates of that button's parent.
  sheet->showFromRect(save->frame(), save->parentWidget());
}

void ResultSharing::reportSaveResult(bool ok, const QString& reason) {
  if (ok) {
    // Saved: the button waits for another picture (a swap or a filter) before it
    // offers to save again.
    screen_->saveButton()->setEnabled(false);
    (new NoticeView(localized("saved to pictures")))->show();
    return;
  }
  FailureAlert::show(localized("save failed title"), LocalizedTexts::format(QStringLiteral("save failed text"), reason));
}

void ResultSharing::sendByMail() {
  const QString title = localized("email not available title");
  Mailer& mailer = Mailer::shared();
  if (!mailer.canSendMail()) {
    FailureAlert::show(title, localized("email not available text"));
    return;
  }
  // A mail already under way is not started a second time.
  if (ToolActivity::isRunning(kMailActivity)) return;
  const QImage sharable = ImageUtils::getSharableVersionOfImage(shownImage()).uprightBitmap();
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  // Converted to RGB32 before encoding, since JPEG holds no alpha, at quality 90. A null picture
  // or a failed write is logged and reported, and no mail is sent.
  if (sharable.isNull() || !sharable.convertToFormat(QImage::Format_RGB32).save(&buffer, "JPEG", 90)) {
    Log::write(QStringLiteral("KelvoResultViewController: no picture to mail"));
    FailureAlert::show(title, LocalizedTexts::format(QStringLiteral("mail attachment not written"), QString()));
    return;
  }
  MailMessage message;
  message.subject = localized("mail subject");
  message.body = localized("mail header");
  message.attachment = jpeg;
  message.attachmentName = QStringLiteral("Tarvek.jpg");
  // The message is captured by value, and the report is moved to the mailer so that ToolActivity
  // hears how the sending went.
  ToolActivity::run(kMailActivity, screen_->mailButton(), QString(), title,
                    [message](ToolReport report) { Mailer::shared().sendMail(message, std::move(report)); });
}

void ResultSharing::showTwitter() {
  const QString text = localized("twitter final hashtag");
  ToolActivity::run(kTweetActivity, screen_->twitterButton(), QString(), localized("twitter not available title"),
                    [text](ToolReport report) { TweetComposer::compose(text, std::move(report)); });
}

void ResultSharing::showFacebook(const PostingScreenMaker& makePosting) {
  // "old" when the preview shows the result, "original" otherwise.
  const QString type = screen_->previewShowsResult() ? QStringLiteral("old") : QStringLiteral("original");
  // What the library could not keep is posted as shown rather than an older file.
  const QString& name = screen_->photoName();
  // For example, a named entry whose last store failed still passes the shown picture. A named
  // entry that was kept passes an empty Image.
  const bool unkept = name.isEmpty() || screen_->keeper()->lastStoreFailed();
  std::shared_ptr<ViewController> posting = makePosting(name, type, unkept ? shownImage() : Image());
  if (!posting) return;
  // Tablets show the posting screen as a form sheet; other devices use the default style.
  if (DeviceProfile::current().isTablet()) posting->setModalPresentationStyle(ModalPresentationStyle::FormSheet);
  screen_->presentModalViewController(std::move(posting), true);
}
