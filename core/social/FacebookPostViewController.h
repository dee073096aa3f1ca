// The posting screen: logs in, shows the account's name and picture, and posts the
// library entry's picture (its result or its original, as the FacebookViewController
// says, or the picture it was handed when the library does not hold it) with the
// user's message to the account's photos, asking first for the publish permission
// when the login lacks it. After the upload the screen closes; the photo's address
// and page are then read and an Open Graph action ("tarvek:make_fat") names the
// person in the photo. What the person types is kept as a FacebookPostDraft until
// it is posted. "Log out" shows while the login holds. The library entry is only
// read, never changed. Main thread only.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>

#include "core/social/TextViewWithPlaceholder.h"
#include "platform/facebook/FacebookSession.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/ViewController.h"

class FacebookViewController;

class FacebookPostViewController : public ViewController {
  Q_OBJECT

 public:
  static constexpr const char* kNamespace = "tarvek";
  static constexpr const char* kAction = "make_fat";
  static constexpr const char* kObjectType = "person";

  explicit FacebookPostViewController(const QString& nibName = QStringLiteral("FacebookPostViewController"));
  ~FacebookPostViewController() override;

  // Outlets.
  QLabel* accountTitle() const { return accountTitle_.data(); }
  QLabel* accountLabel() const { return accountLabel_.data(); }
  ImageView* userImage() const { return userImage_.data(); }
  ImageView* imagePreview() const { return imagePreview_.data(); }
  TextViewWithPlaceholder* messageField() const { return messageField_.data(); }
  QLineEdit* whosField() const { return whosField_.data(); }
  ImageButton* postButton() const { return postButton_.data(); }
  NavigationBar* navigationBar() const { return bar_.data(); }
  ProgressOverlay* progressOverlay() const { return overlay_.data(); }

  void loadInterface(const QString& nibName, View* view) override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewDidUnload() override;
  bool prefersStatusBarHidden() const { return true; }

  void login();
  void sessionStateChanged(FacebookSession* session, FacebookSession::State state,
                           const std::optional<FacebookError>& error);
  void activeUI();
  void retreiveAccountName();
  void send();
  void publish();
  void postOpenGraphActionWithPhotoURL(const QString& photoURL, const QString& link);
  void cancel();
  void logout();

  // The person page the action points at: the maker's object server's
  // "/repeater.php" with the application id, the type, the person's name, the
  // message, the picture and the photo's page, each value percent-encoded.
  static QString personObjectForPerson(const QString& person, const QString& message, const QString& imageURL,
                                       const QString& link);
  // The action's fields: "person" (the page above) and, when the picture's address
  // is known, "image" as a JSON list of one {"url": ...}.
  static QList<QPair<QString, QString>> actionFields(const QString& person, const QString& message,
                                                    const QString& imageURL, const QString& link);

 private:
  FacebookViewController* stack() const;
  bool postsResult() const;
  void uploadFinished(const FacebookGraphClient::Response& answer);
  void readUploadedPhoto(const QString& photoId);
  void showPictureError(const QString& logText);
  QString draftKey() const;
  void keepDraft();

  QPointer<NavigationBar> bar_;
  QPointer<QLabel> accountTitle_;
  QPointer<QLabel> accountLabel_;
  QPointer<ImageView> userImage_;
  QPointer<ImageView> imagePreview_;
  QPointer<TextViewWithPlaceholder> messageField_;
  QPointer<QLineEdit> whosField_;
  QPointer<ImageButton> postButton_;
  QPointer<ProgressOverlay> overlay_;
  bool sending_ = false;
  QString postedMessage_;
  QString postedPerson_;
  QString draftKey_;  // the picture of the post under way
  bool restoringDraft_ = false;
};
