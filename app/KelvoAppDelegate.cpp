#include "app/KelvoAppDelegate.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <algorithm>

#include "core/screens/KelvoFiltersView.h"
#include "platform/DeviceProfile.h"
#include "platform/PrivateTempFolder.h"
#include "platform/share/MailAttachmentFolder.h"
#include "platform/ResourceLoader.h"
#include "platform/UserDefaults.h"
#include "platform/share/UrlOpener.h"
#include "platform/ui/ApplicationEvents.h"
#include "platform/WallClock.h"

namespace {
KelvoAppDelegate::Extras& extras() {
  static KelvoAppDelegate::Extras value;
  return value;
}
}  // namespace

void KelvoAppDelegate::setExtras(Extras value) { extras() = std::move(value); }

double KelvoAppDelegate::timeSinceReferenceDate() { return WallClock::timeSinceReferenceDate(); }

KelvoAppDelegate::KelvoAppDelegate(Clock clock)
    : clock_(clock ? std::move(clock) : Clock(&KelvoAppDelegate::timeSinceReferenceDate)),
      window_(std::make_unique<AppWindow>()),
      viewController_(std::make_shared<HomeViewController>()),
      navigationController_(std::make_shared<NavigationController>(viewController_)) {}

KelvoAppDelegate::~KelvoAppDelegate() = default;

double KelvoAppDelegate::now() const { return clock_(); }

void KelvoAppDelegate::applicationDidFinishLaunching() {
  // The version the infos screen shows, as a bundle's "CFBundleVersion" would give it.
  if (QCoreApplication::applicationVersion().isEmpty())
    QCoreApplication::setApplicationVersion(QStringLiteral(TARVEK_VERSION));
  // Window managers title the window with the product's name, and its dialogs after it.
  const QString name = QStringLiteral("Tarvek");
  QGuiApplication::setApplicationDisplayName(name);
  window_->desktopWindow()->setWindowTitle(name);
  // A copy of the program that was killed left its temporary files (a whole photo).
  PrivateTempFolder::removeLeftovers();
  // Pictures of mails written in the client a day ago and more are no longer read.
  MailAttachmentFolder::removeOld();
  window_->setRootViewController(navigationController_);
  window_->makeKeyAndVisible();
  if (extras().whatsNewCheck) extras().whatsNewCheck();
  KelvoFiltersView::prepareAvailability();

  const SizeF screen = DeviceProfile::current().screenBounds;
  const char* names[] = {"corner-top-left.png", "corner-top-right.png", "corner-bottom-left.png",
                         "corner-bottom-right.png"};
  for (int i = 0; i < 4; ++i) {
    auto* corner = new ImageView(ResourceLoader::imageNamed(QString::fromLatin1(names[i])));
    const SizeF size = corner->frame().size;
    const float x = i % 2 == 0 ? 0.0f : screen.width - size.width;
    const float y = i < 2 ? 0.0f : screen.height - size.height;
    corner->setFrame(RectF(x, y, size.width, size.height));
    window_->addSubview(corner);
    corners_.append(corner);
  }
  if (extras().keptMoviesCheck) extras().keptMoviesCheck();
}

void KelvoAppDelegate::applicationDidBecomeActive() {
  if (extras().sessionDidBecomeActive) extras().sessionDidBecomeActive();
  // A sibling product may have been installed while the application was away.
  UrlOpener::shared().refreshAnswers();
  UserDefaults::standardUserDefaults().setDouble(now(), QString::fromLatin1(kLastDidBecomeActive));
}

void KelvoAppDelegate::applicationWillResignActive() {
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  const QString lastKey = QString::fromLatin1(kLastDidBecomeActive);
  const QString totalKey = QString::fromLatin1(kSpecialAdTimeAccumulated);
  // Without a recorded activation there is no span to add.
  if (!defaults.objectForKey(lastKey).isValid()) return;
  // A clock set back while the application was in front gives a negative span: none.
  const double span = std::max(0.0, now() - defaults.doubleForKey(lastKey));
  defaults.setDouble(defaults.doubleForKey(totalKey) + span, totalKey);
  defaults.synchronize();
}

void KelvoAppDelegate::applicationWillTerminate() {
  // Screens finish what they write (a movie being recorded) before the files go.
  ApplicationEvents::shared().postWillTerminate();
  PrivateTempFolder::removeOwn();
}

bool KelvoAppDelegate::applicationOpenURL(const QUrl& url, const QString&) {
  return extras().sessionOpenURL ? extras().sessionOpenURL(url) : false;
}

void KelvoAppDelegate::applicationStateChanged(Qt::ApplicationState state) {
  const bool active = state == Qt::ApplicationActive;
  if (active == active_) return;
  active_ = active;
  if (active) {
    applicationDidBecomeActive();
  } else {
    applicationWillResignActive();
  }
}

void KelvoAppDelegate::observeApplication() {
  connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
          [this](Qt::ApplicationState state) { applicationStateChanged(state); });
  connect(qGuiApp, &QCoreApplication::aboutToQuit, this, [this] {
    applicationStateChanged(Qt::ApplicationHidden);
    applicationWillTerminate();
  });
  applicationStateChanged(qGuiApp->applicationState());
}
