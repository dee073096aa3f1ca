#include "platform/share/ShareSheet.h"

#include <QClipboard>
#include <QGuiApplication>

#include "platform/LocalizedTexts.h"
#include "platform/Log.h"
#include "platform/share/PhotoAlbum.h"
#include "platform/ui/ActionSheet.h"

ShareSheet::ShareSheet(const QImage& image, Completion completion)
    : image_(image), completion_(std::move(completion)) {
  const QStringList others{LocalizedTexts::text(QStringLiteral("share save to pictures")),
                           LocalizedTexts::text(QStringLiteral("share copy picture"))};
  sheet_ = new ActionSheet(LocalizedTexts::text(QStringLiteral("share title")), this,
                           LocalizedTexts::text(QStringLiteral("cancel")), QString(), others);
  saveIndex_ = 0;
  copyIndex_ = 1;
}

ShareSheet::~ShareSheet() = default;

void ShareSheet::showFromRect(const RectF& rect, QWidget* inView) {
  if (!sheet_) return;
  sheet_->showFromRect(rect, inView, true);
}

bool ShareSheet::perform(Activity activity, const QImage& image, QString* failureReason) {
  if (image.isNull()) return false;
  switch (activity) {
    case Activity::SaveToPictures: {
      const AlbumSaveResult saved = PhotoAlbum::shared().saveImage(image);
      if (failureReason) *failureReason = saved.reason;
      return saved.ok;
    }
    case Activity::CopyToClipboard:
      if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->setImage(image);
        return true;
      }
      Log::write("ShareSheet: no clipboard");
      return false;
    case Activity::None:
      break;
  }
  return false;
}

void ShareSheet::actionSheet(ActionSheet*, int clickedButtonAtIndex) {
  Activity activity = Activity::None;
  if (clickedButtonAtIndex == saveIndex_) activity = Activity::SaveToPictures;
  if (clickedButtonAtIndex == copyIndex_) activity = Activity::CopyToClipboard;
  QString reason;
  const bool ok = activity != Activity::None && perform(activity, image_, &reason);
  if (completion_) completion_(activity, ok, reason);
  completion_ = {};
}

void ShareSheet::actionSheetDidDismissWithButtonIndex(ActionSheet*, int) {
  sheet_ = nullptr;
  if (completion_) completion_(Activity::None, false, QString());
  completion_ = {};
  deleteLater();
}
