// Counts newly processed photos and now and then asks the user to rate the product:
// first at the tenth photo, then 10 photos after each "remind me"; never again after
// "don't ask", nor for the same version after "rate it". The counting lives in the
// user defaults; an empty localized title switches the request off.
// Create it with std::make_shared: while its alert is up it keeps itself alive.
// Main thread only.
#pragma once

#include <QString>
#include <QUrl>
#include <memory>

#include "platform/ui/AlertViewDelegate.h"

class ReviewRequest : public AlertViewDelegate, public std::enable_shared_from_this<ReviewRequest> {
 public:
  static constexpr const char* kDontAsk = "ReviewRequestDontAsk";
  static constexpr const char* kReviewedForVersion = "ReviewRequestReviewedForVersion";
  static constexpr const char* kNextCountToAsk = "ReviewRequestNextCountToAsk";
  static constexpr const char* kCount = "ReviewRequestCount";
  static constexpr int kStep = 10;

  enum Button { RemindMe = 0, RateIt = 1, DontAsk = 2 };

  // Counts one photo; answers whether this is the moment to ask.
  bool shouldAskForReview();
  // Shows the alert: remind me (cancel), rate it, don't ask.
  void askForReview();
  void alertViewDidDismissWithButtonIndex(AlertView* alertView, int buttonIndex) override;
  void openStore();

  // The store's review page of the product (host and identifier are settings).
  static QUrl reviewPageUrl();
};
