// What the user sees while a device login waits: the code to enter on Facebook's
// page, the page's address, a line that says whether Facebook is being reached, a
// button that opens the page again and a Cancel button.
// It dims the whole window, above every screen and popover, and stays until the
// login closes it. Main thread only.
#pragma once

#include <QPointer>
#include <QString>

#include "platform/ui/ImageButton.h"
#include "platform/ui/View.h"

#include <QLabel>

class FacebookLoginPanel : public View {
  Q_OBJECT

 public:
  // `address` is shown as given; without one there is no line and no button for it.
  FacebookLoginPanel(const QString& userCode, const QString& address);

  // Over the key window; false (and nothing shown) when there is none.
  bool present();
  void close();
  // The waiting line says that Facebook cannot be reached for now (and that the login
  // keeps asking), or again that it waits for the person.
  void setTrouble(bool trouble);

  QString userCode() const { return userCode_; }
  ImageButton* openPageButton() const { return openPageButton_.data(); }
  ImageButton* cancelButton() const { return cancelButton_.data(); }
  QLabel* codeLabel() const { return codeLabel_.data(); }
  QLabel* waitingLabel() const { return waitingLabel_.data(); }

 signals:
  void openPageRequested();
  void cancelRequested();

 private:
  QString userCode_;
  QString address_;
  QPointer<QLabel> codeLabel_;
  QPointer<QLabel> waitingLabel_;
  QPointer<ImageButton> openPageButton_;
  QPointer<ImageButton> cancelButton_;
};
