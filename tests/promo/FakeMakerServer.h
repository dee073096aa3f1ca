// The maker's server as the promotion tests meet it, on a FakeHttpServer: the
// product list, the ad-banner and special-ad documents (replaceable between
// checks), the product icons (the project's own icon pictures) and ad pictures
// drawn here. Documents are built from small descriptions so that each test says
// only what matters to it.
#pragma once

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLinearGradient>
#include <QMutex>
#include <QPainter>
#include <memory>

#include "FakeHttpServer.h"
#include "core/promo/SpecialAdChoice.h"
#include "platform/ResourceLoader.h"

namespace FakeMaker {

// The three document paths that the Server constructor routes; downloads() takes these same
// constants to count how often each was fetched.
inline constexpr const char* kAppListPath = "/data/appList-v2.php";
inline constexpr const char* kAdBannerPath = "/data/ads/ios/tarvek-v2.json";
inline constexpr const char* kSpecialAdPath = "/data/ads/ios/interstitial.json";

// Compact bytes of the object, which the set* methods of Server store as the body a route answers
// with.
inline QByteArray json(const QJsonObject& object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

// A text house ad.
inline QJsonObject textAd(const QString& id, const QString& line1, const QString& line2, const QString& scheme = {},
                          const QString& action = {}) {
  QJsonObject ad{{"id", id}, {"type", "text"}, {"color", QJsonArray{232, 115, 90}}, {"text1", line1},
                 {"text2", line2}, {"action", action.isEmpty() ? "https://apps.tarvek.example/" + id : action}};
  // The urlScheme key is only present when a scheme is given, so a test can leave it out of the
  // document entirely.
  if (!scheme.isEmpty()) ad["urlScheme"] = scheme;
  return ad;
}

// An image house ad whose pictures are under /ads/ on `server`.
inline QJsonObject imageAd(const QString& id, const QString& base, const QString& scheme = {}) {
  // The picture URLs use the same four suffixes as serveAdPictures, so an ad built with the
  // server's base and the same id points at pictures that server answers.
  QJsonObject ad{{"id", id},
                 {"type", "image"},
                 {"imageUrl", base + "/ads/" + id + ".png"},
                 {"imageUrlRetina", base + "/ads/" + id + "@2x.png"},
                 {"imageUrl-iPad", base + "/ads/" + id + "-ipad.png"},
                 {"imageUrlRetina-iPad", base + "/ads/" + id + "-ipad@2x.png"},
                 {"action", "https://apps.tarvek.example/" + id}};
  if (!scheme.isEmpty()) ad["urlScheme"] = scheme;
  return ad;
}

// A list entry of a product.
inline QJsonObject app(const QString& scheme, bool isNew = false, bool isFree = false) {
  // The name capitalises only the first letter, so "selvik" gives "Selvik"; the icon name matches
  // the files the Server serves under /data/icons/.
  return QJsonObject{{"icon", "icon_" + scheme + ".png"},
                     {"urlScheme", scheme},
                     {"name", scheme.left(1).toUpper() + scheme.mid(1)},
                     {"itunesLink", "https://apps.tarvek.example/" + scheme},
                     {"new", isNew},
                     {"free", isFree}};
}

// The colours are three-number arrays and the opacities numbers, the shapes the product-list
// reader accepts; the shape test expects no problem with this document.
inline QJsonObject appList(const QJsonArray& apps) {
  return QJsonObject{{"enabled", true},
                     {"apps", apps},
                     {"newColorStart", QJsonArray{232, 115, 90}},
                     {"newColorEnd", QJsonArray{160, 60, 40}},
                     {"newTextColor", QJsonArray{255, 255, 255}},
                     {"newShadowOpacity", 0.4},
                     {"freeColorStart", QJsonArray{90, 170, 90}},
                     {"freeColorEnd", QJsonArray{40, 110, 50}},
                     {"freeTextColor", QJsonArray{255, 255, 240}},
                     {"freeShadowOpacity", 0.5}};
}

// A special-ad document listing every product of the table, as the server's does:
// those of `enabledIds` enabled, `isFree`/`isNew` as given; the others disabled.
inline QJsonObject specialAd(const QStringList& enabledIds, double interval = 300.0, bool random = false,
                             bool specialAdEnabled = true, bool adMobEnabled = false, bool isFree = true,
                             bool isNew = true) {
  // One entry per row of SpecialAdChoice::products(), in that order; ids in enabledIds that are
  // not among the products add nothing.
  QJsonArray apps;
  for (const QVariantMap& row : SpecialAdChoice::products()) {
    const QString id = row.value("id").toString();
    apps.append(QJsonObject{{"id", id}, {"enabled", enabledIds.contains(id)}, {"isFree", isFree}, {"isNew", isNew}});
  }
  // The top-level "enabled" is always true here; specialAdEnabled goes under "enabled-special-ad",
  // a separate key.
  return QJsonObject{{"enabled", true},       {"interval", interval},         {"enabled-special-ad", specialAdEnabled},
                     {"enabled-admob", adMobEnabled}, {"random", random}, {"apps", apps}};
}

// A picture standing for an ad: a warm gradient with the product's name.
inline QByteArray adPicture(int width, int height, const QString& text) {
  // The image is not cleared first, because fillRect below covers the whole rectangle with the
  // gradient.
  QImage image(width, height, QImage::Format_ARGB32);
  QPainter p(&image);
  QLinearGradient shade(0, 0, width, height);
  shade.setColorAt(0.0, QColor(232, 115, 90));
  shade.setColorAt(1.0, QColor(120, 50, 30));
  p.fillRect(image.rect(), shade);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setBold(true);
  // Text size is the smaller of height/7 and width/9, but at least 10: for 320×50, 50/7 = 7 and
  // 320/9 = 35, so 7, raised to 10.
  font.setPixelSize(std::max(10, std::min(height / 7, width / 9)));
  p.setFont(font);
  p.setPen(QColor(246, 235, 221));
  // The text is kept a twelfth of the width away from each side and wraps onto more lines when too
  // long.
  p.drawText(image.rect().adjusted(width / 12, 0, -width / 12, 0), Qt::AlignCenter | Qt::TextWordWrap, text);
  // Painting is ended before the image is saved.
  p.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// Serves the documents (changeable at any time) and the pictures.
class Server {
 public:
  // The route lambdas copy the shared pointer, so the State they read lives as long as any of them
  // does.
  explicit Server(FakeHttpServer& http) : http_(http), state_(std::make_shared<State>()) {
    for (const char* path : {kAppListPath, kAdBannerPath, kSpecialAdPath}) {
      const QString p = QString::fromLatin1(path);
      std::shared_ptr<State> state = state_;
      // A path answers 404 until a document is set for it; the route and set() take the same
      // mutex, so a document replaced between checks is read whole.
      http_.route(p, [state, p](const FakeHttpServer::Request&) {
        QMutexLocker lock(&state->mutex);
        return state->documents.contains(p) ? FakeHttpServer::Response::json(state->documents.value(p))
                                            : FakeHttpServer::Response::withStatus(404);
      });
    }
    const QStringList schemes = {"ravelle", "selvik", "tarvek", "kaplin", "zorvan", "fenwix", "dunmir", "vesprane"};
    for (const QString& scheme : schemes) {
      for (const QString& suffix : {QString(), QStringLiteral("@2x")}) {
        // Icons absent from the resources are skipped; each one found is served under two names,
        // plain and with "_57".
        const QByteArray icon = resource("icon_" + scheme + suffix + ".png");
        if (icon.isEmpty()) continue;
        http_.serve("/data/icons/icon_" + scheme + suffix + ".png", FakeHttpServer::Response::bytes(icon, "image/png"));
        http_.serve("/data/icons/icon_" + scheme + "_57" + suffix + ".png",
                    FakeHttpServer::Response::bytes(icon, "image/png"));
      }
    }
  }
  void setAppList(const QJsonObject& document) { set(kAppListPath, json(document)); }
  void setAdBanner(const QJsonObject& document) { set(kAdBannerPath, json(document)); }
  // Stores the bytes as given, so a test can serve a banner document that is not valid JSON.
  void setAdBannerText(const QByteArray& text) { set(kAdBannerPath, text); }
  void setSpecialAd(const QJsonObject& document) { set(kSpecialAdPath, json(document)); }
  // The four pictures of image ad `id`, sized for each device.
  void serveAdPictures(const QString& id, const SizeF& phone, const SizeF& tablet, const QString& text) {
    // The @2x pictures double both sides: a phone size of 320×50 gives 320×50 and 640×100 pixels,
    // rounded with qRound.
    const struct {
      QString suffix;
      SizeF size;
      int scale;
    } sizes[] = {{".png", phone, 1}, {"@2x.png", phone, 2}, {"-ipad.png", tablet, 1}, {"-ipad@2x.png", tablet, 2}};
    for (const auto& s : sizes) {
      http_.serve("/ads/" + id + s.suffix,
                  FakeHttpServer::Response::bytes(adPicture(qRound(s.size.width * s.scale), qRound(s.size.height * s.scale), text),
                                                  "image/png"));
    }
  }
  // Counts requests to a path, meant to be given one of the k*Path constants.
  int downloads(const char* path) const { return http_.requestCount(QString::fromLatin1(path)); }

 private:
  struct State {
    QMutex mutex;
    QMap<QString, QByteArray> documents;
  };
  // A replaced document takes effect on the next request to its path.
  void set(const char* path, const QByteArray& body) {
    QMutexLocker lock(&state_->mutex);
    state_->documents[QString::fromLatin1(path)] = body;
  }
  // An empty array when the file cannot be opened, which the constructor takes as an icon to skip.
  static QByteArray resource(const QString& name) {
    QFile file(QDir(ResourceLoader::root()).filePath("images/" + name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  FakeHttpServer& http_;
  std::shared_ptr<State> state_;
};

}  // namespace FakeMaker
