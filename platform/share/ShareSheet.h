// The desktop's share sheet for one picture: an action sheet with what the desktop
// can do with it besides the screens' own mail, tweet and Facebook buttons: save it
// into the pictures folder (PhotoAlbum::shared()) or copy it to the clipboard.
// Create it with new: it deletes itself once the sheet is gone. Main thread only.
#pragma once

#include <QImage>
#include <QObject>
#include <functional>

#include "platform/Geometry.h"
#include "platform/ui/ActionSheetDelegate.h"

class QWidget;
class ActionSheet;

class ShareSheet : public QObject, public ActionSheetDelegate {
  Q_OBJECT

 public:
  enum class Activity { None, SaveToPictures, CopyToClipboard };
  // Told which activity ran (None when cancelled), whether it succeeded, and why not
  // in plain words.
  using Completion = std::function<void(Activity activity, bool succeeded, const QString& failureReason)>;

  explicit ShareSheet(const QImage& image, Completion completion = {});
  ~ShareSheet() override;

  // On the phone over `inView`'s window; on the tablet beside `rect` (in `inView`'s
  // points), as a popover is.
  void showFromRect(const RectF& rect, QWidget* inView);
  ActionSheet* sheet() const { return sheet_; }

  // Runs an activity on the picture without a sheet; why it failed, in plain words,
  // goes to *failureReason.
  static bool perform(Activity activity, const QImage& image, QString* failureReason = nullptr);

  void actionSheet(ActionSheet* actionSheet, int clickedButtonAtIndex) override;
  void actionSheetDidDismissWithButtonIndex(ActionSheet* actionSheet, int buttonIndex) override;

 private:
  QImage image_;
  Completion completion_;
  ActionSheet* sheet_ = nullptr;
  int saveIndex_ = -1;
  int copyIndex_ = -1;
};
