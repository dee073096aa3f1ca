#include "core/screens/KelvoInfosViewController.h"

#include <QCoreApplication>
#include <QUrl>

#include "core/engine/ScreenUtils.h"
#include "core/screens/BrowserLink.h"
#include "core/screens/HousePalette.h"
#include "platform/DeviceProfile.h"
#include "platform/LocalizedTexts.h"
#include "platform/ResourceLoader.h"
#include "platform/ui/ImageView.h"

namespace {


// Kept in a function-local static so it exists on first use; it stays empty until
// setMoreAppsButtonMaker installs one, and viewDidLoad then makes no corner button.
KelvoInfosViewController::MoreAppsButtonMaker& moreAppsButtonMaker() {
  static KelvoInfosViewController::MoreAppsButtonMaker maker;
  return maker;
}

// Makes a shown, word-wrapped, transparent label on `parent`, its frame cut to whole pixels (x
// 30.7 lands at 30). A label made after its row's button lies above it, which is why it lets taps
// through.
QLabel* makeLabel(View* parent, const RectF& frame, int pixelSize, bool bold, Qt::Alignment alignment) {
  auto* label = new QLabel(parent);
  label->setGeometry(static_cast<int>(frame.x()), static_cast<int>(frame.y()), static_cast<int>(frame.width()),
                     static_cast<int>(frame.height()));
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  label->setFont(font);
  label->setAlignment(alignment);
  label->setWordWrap(true);
  label->setStyleSheet(QStringLiteral("color: #3B2A20; background: transparent;"));
  // A label lies over its link button: the tap belongs to the button.
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  label->show();
  return label;
}

// The sibling products' row: link key, picture.
struct Sibling {
  // Serves as the link-button key and as the localized key whose text is the sibling's URL.
  const char* key;
  const char* picture;
  // Connected to the button's tap; it opens the same key as `key`.
  void (KelvoInfosViewController::*open)();
};
// Five entries, and loadInterface's centring of the row counts on exactly five (5 * side + 4 *
// gap).
const Sibling kSiblings[] = {
    {"tarvek url", "icon_tarvek.png", &KelvoInfosViewController::openTarvek},
    {"dunmir url", "icon_dunmir.png", &KelvoInfosViewController::openDunmir},
    {"vesprane url", "icon_vesprane.png", &KelvoInfosViewController::openVesprane},
    {"kaplin url", "icon_kaplin.png", &KelvoInfosViewController::openKaplin},
    {"selvik url", "icon_selvik.png", &KelvoInfosViewController::openSelvik},
};

}  // namespace

// Replaces any earlier maker; a screen already loaded keeps the button it made.
void KelvoInfosViewController::setMoreAppsButtonMaker(MoreAppsButtonMaker maker) {
  moreAppsButtonMaker() = std::move(maker);
}

KelvoInfosViewController::KelvoInfosViewController(const QString& nibName) : ViewController(nibName) {}

KelvoInfosViewController::~KelvoInfosViewController() = default;

QString KelvoInfosViewController::versionText() {
  return QStringLiteral("v %1").arg(QCoreApplication::applicationVersion());
}

// Linear search of the buttons recorded by makeLinkButton. The first one under `key` wins, and
// null comes back for an unknown key or for a button already destroyed, whose QPointer then reads
// null.
ImageButton* KelvoInfosViewController::linkButton(const QString& key) const {
  for (const auto& [name, button] : linkButtons_)
    if (name == key) return button.data();
  return nullptr;
}

// Every link button, rows and siblings alike, goes through here so linkButton can find it later by
// key.
ImageButton* KelvoInfosViewController::makeLinkButton(View* parent, const QString& key, const RectF& frame,
                                                      const QString& picture) {
  auto* button = new ImageButton(parent);
  button->setBackgroundImage(ResourceLoader::imageNamed(picture));
  button->setFrame(frame);
  parent->addSubview(button);
  linkButtons_.append({key, QPointer<ImageButton>(button)});
  return button;
}

void KelvoInfosViewController::loadInterface(const QString&, View* view) {
  view->setBackgroundColor(HousePalette::cream());
  const SizeF content = contentSize();
  mainView_ = new View(RectF(0.0f, 0.0f, content.width, content.height), view);
  view->addSubview(mainView_);

  auto* header = new ImageView(ResourceLoader::imageNamed(QStringLiteral("infos-header.png")), mainView_);
  header->setFrame(RectF(0.0f, 0.0f, content.width, 150.0f));
  mainView_->addSubview(header);
  versionLabel_ = makeLabel(mainView_, RectF(0.0f, 148.0f, content.width, 18.0f), 12, false, Qt::AlignCenter);

  // Web site, Facebook and Twitter: a row each, the label over its button.
  const struct {
    const char* key;
    const char* icon;
    QPointer<QLabel>* label;
    void (KelvoInfosViewController::*open)();
  } rows[] = {
      {"website url", "infos-icon-site.png", &siteLabel_, &KelvoInfosViewController::openSite},
      {"facebook url", "infos-icon-facebook.png", &facebookLabel_, &KelvoInfosViewController::openFacebook},
      {"twitter url", "infos-icon-twitter.png", &twitterLabel_, &KelvoInfosViewController::openTwitter},
  };
  // Each row is 40 high with a 6-point gap, so rows start at 176, 222 and 268; the last ends at
  // 308, just above the `also` line.
  float y = 176.0f;
  for (const auto& row : rows) {
    ImageButton* button = makeLinkButton(mainView_, QString::fromLatin1(row.key), RectF(30.0f, y, 260.0f, 40.0f),
                                         QStringLiteral("infos-row-bg.png"));
    connect(button, &ImageButton::touchUpInside, this, row.open);
    auto* icon = new ImageView(ResourceLoader::imageNamed(QString::fromLatin1(row.icon)), mainView_);
    icon->setFrame(RectF(40.0f, y + 6.0f, 28.0f, 28.0f));
    mainView_->addSubview(icon);
    *row.label = makeLabel(mainView_, RectF(78.0f, y, 200.0f, 40.0f), 15, true, Qt::AlignVCenter | Qt::AlignLeft);
    y += 46.0f;
  }

  alsoLabel_ = makeLabel(mainView_, RectF(0.0f, 318.0f, content.width, 20.0f), 13, true, Qt::AlignCenter);
  const float side = 48.0f, gap = 10.0f;
  // Centres the siblings: (320 − (5·48 + 4·10)) / 2 = 20, so the buttons start at 20, 78, 136, 194
  // and 252.
  float x = (content.width - (5 * side + 4 * gap)) / 2.0f;
  for (const Sibling& sibling : kSiblings) {
    ImageButton* button = makeLinkButton(mainView_, QString::fromLatin1(sibling.key), RectF(x, 342.0f, side, side),
                                         QString::fromLatin1(sibling.picture));
    connect(button, &ImageButton::touchUpInside, this, sibling.open);
    x += side + gap;
  }

  creditsLabel_ = makeLabel(mainView_, RectF(20.0f, 398.0f, content.width - 40.0f, 32.0f), 10, false, Qt::AlignCenter);
  // The copyrights button stands clear of the phone's more-apps corner (the last 80
  // points of the bottom right), the line under it passes below the corner's edge.
  copyrightLabel_ = makeLabel(mainView_, RectF(20.0f, 464.0f, content.width - 40.0f, 14.0f), 11, false,
                              Qt::AlignCenter);
  copyrightsButton_ = new ImageButton(mainView_);
  copyrightsButton_->setBackgroundImage(ResourceLoader::imageNamed(QStringLiteral("infos-bt-copyrights.png")));
  copyrightsButton_->setTitle(LocalizedTexts::text(QStringLiteral("copyrights button")));
  copyrightsButton_->setTitleColor(Qt::white);
  copyrightsButton_->setFrame(RectF((content.width - 110.0f) / 2.0f, 434.0f, 110.0f, 28.0f));
  connect(copyrightsButton_, &ImageButton::touchUpInside, this, &KelvoInfosViewController::openCopyrights);
  mainView_->addSubview(copyrightsButton_);

  backButton_ = new ImageButton(mainView_);
  // Escape presses it as well, closing the screen like a tap.
  backButton_->setPressedByEscape(true);
  backButton_->setImage(ResourceLoader::imageNamed(QStringLiteral("infos-bt-back.png")));
  backButton_->setFrame(RectF(8.0f, 8.0f, 44.0f, 44.0f));
  connect(backButton_, &ImageButton::touchUpInside, this, &KelvoInfosViewController::close);
  mainView_->addSubview(backButton_);
}

// Texts are set here, after loadInterface; each outlet is checked because a QPointer reads null
// once its label is gone.
void KelvoInfosViewController::viewDidLoad() {
  const auto text = [](const char* key) { return LocalizedTexts::text(QString::fromLatin1(key)); };
  if (siteLabel_) siteLabel_->setText(text("site label"));
  if (facebookLabel_) facebookLabel_->setText(text("facebook label"));
  if (twitterLabel_) twitterLabel_->setText(text("twitter label"));
  if (alsoLabel_) alsoLabel_->setText(text("also label"));
  if (copyrightLabel_) copyrightLabel_->setText(text("copyright label"));
  if (creditsLabel_) creditsLabel_->setText(text("credits label"));
  if (versionLabel_) versionLabel_->setText(versionText());

  const DeviceProfile device = DeviceProfile::current();
  const SizeF screen = device.screenBounds;
  if (mainView_) {
    RectF frame = mainView_->frame();
    // Centres the block across the root view: a 768-wide view puts it at x 224. On a long screen
    // it is also centred vertically: a 568-high screen gives y = 284 − 240 = 44.
    frame.origin.x = (view()->frame().width() - frame.width()) / 2.0f;
    if (haveLongScreen()) frame.origin.y = screen.height / 2.0f - frame.height() / 2.0f;
    mainView_->setFrame(frame);
  }
  if (device.isPhone()) {
    // Made only on the phone and only with a maker; the screen keeps the object and the root view
    // takes its view.
    if (moreAppsButtonMaker()) moreAppsButton_ = moreAppsButtonMaker()();
    // Placed on the root view, outside the block, at the screen's bottom right by its own size: 80
    // × 80 on a 320 × 568 screen lands at (240, 488).
    if (View* corner = moreAppsButton_ ? moreAppsButton_->view() : nullptr) {
      const RectF own = corner->frame();
      corner->setFrame(RectF(screen.width - own.width(), screen.height - own.height(), own.width(), own.height()));
      view()->addSubview(corner);
    }
  } else if (backButton_) {
    // In the popover a tap outside closes the screen.
    delete backButton_.data();
  }
}

// check() runs on every appearance, not just once at load.
void KelvoInfosViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  if (moreAppsButton_) moreAppsButton_->check();
}

void KelvoInfosViewController::close() { dismissModalViewControllerAnimated(true); }

// The key's localized text is used directly as the URL.
void KelvoInfosViewController::openLink(const QString& key) {
  BrowserLink::open(QUrl(LocalizedTexts::text(key)));
}

void KelvoInfosViewController::openSite() { openLink(QStringLiteral("website url")); }
void KelvoInfosViewController::openFacebook() { openLink(QStringLiteral("facebook url")); }
void KelvoInfosViewController::openTwitter() { openLink(QStringLiteral("twitter url")); }
void KelvoInfosViewController::openTarvek() { openLink(QStringLiteral("tarvek url")); }
void KelvoInfosViewController::openDunmir() { openLink(QStringLiteral("dunmir url")); }
void KelvoInfosViewController::openVesprane() { openLink(QStringLiteral("vesprane url")); }
void KelvoInfosViewController::openKaplin() { openLink(QStringLiteral("kaplin url")); }
void KelvoInfosViewController::openSelvik() { openLink(QStringLiteral("selvik url")); }

void KelvoInfosViewController::openCopyrights() {
  if (copyrightsView_) return;
  copyrightsView_ = new CopyrightsView(view());
  view()->addSubview(copyrightsView_);
}
