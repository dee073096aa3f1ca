// The stack that carries a posting request from the result screen: its root is
// the FacebookPostViewController, and it holds which library entry to post and
// which of its pictures ("old" for the result; any other value, such as
// "original", for the original). Set both before presenting it. A picture the
// library does not hold as shown (a result it could not keep) is handed over
// instead with setPicture, and is posted in place of the entry's file. Main thread
// only.
#pragma once

#include <QColor>
#include <QString>
#include <memory>

#include "platform/Image.h"
#include "platform/ui/NavigationController.h"

class FacebookViewController : public NavigationController {
  Q_OBJECT

 public:
  // The tablet's form sheet, points; the posting screen lays itself out for it.
  static constexpr SizeF kFormSheetSize{540.0f, 620.0f};

  // A new stack on a FacebookPostViewController.
  static std::shared_ptr<FacebookViewController> facebook();

  const QString& userInfo() const { return userInfo_; }
  void setUserInfo(const QString& name) { userInfo_ = name; }
  const QString& photoType() const { return photoType_; }
  void setPhotoType(const QString& type) { photoType_ = type; }
  const Image& picture() const { return picture_; }
  void setPicture(const Image& picture) { picture_ = picture; }
  QColor navigationBarTintColor() const { return barTint_; }
  void setNavigationBarTintColor(const QColor& color) { barTint_ = color; }
  bool prefersStatusBarHidden() const { return true; }

 private:
  FacebookViewController();

  QString userInfo_;
  QString photoType_;
  Image picture_;
  QColor barTint_;
};
