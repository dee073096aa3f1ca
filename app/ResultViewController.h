// The product's result screen: filters on, the shake switch fades, the filter
// message may show; the main effect is the fattening, and each filter id is the
// fattening's option (5 first asks for the ears and eyebrows, 9 takes the first
// moustache) but for 13, whose host is the glamour effect. ScreenMakers makes it for
// the markers screen, and the markers screen for it.
#pragma once

#include <functional>
#include <memory>

#include "core/screens/KelvoResultViewController.h"

class ResultViewController : public KelvoResultViewController {
  Q_OBJECT

 public:
  explicit ResultViewController(const QString& nibName = interfaceName(QStringLiteral("ResultViewController")));

  void doMainTransformation() override;
  void doTransformationWithFilter(int filterId) override;
  // The glamour effect of filter 13, hosting the fattening.
  void doRavelleWithFilter(int option);

 protected:
  // Counts the new photo with the review request; the home screen asks later.
  void requestReview() override;
  // Facebook posting, offered when an application id is set.
  bool facebookAvailable() const override;
  std::shared_ptr<ViewController> facebookScreen(const QString& photoName, const QString& photoType,
                                                 const Image& unkept) override;
  // Starts `transformation` with this screen as its delegate; tests replace it.
  virtual void start(std::shared_ptr<KelvoTransformation> transformation);
};
