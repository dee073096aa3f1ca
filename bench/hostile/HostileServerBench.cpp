// Whole-process figures of the network layer against a hostile server on
// 127.0.0.1, one row per hostile answer: the client's peak memory above its idle
// size, how long until its request ended (against the request's time limit), the
// processor time it spent meanwhile (all its threads), and the longest gap of its
// main event loop (the longest the screen would have stood still). The server runs in this process; each case's client is this program run
// again with --client, so that the peak memory measured is the client's alone.
// Every client quits as the application does once it has its figures (its main loop
// ends, then what it holds goes), and the "quit s" column is how long that took. The
// "quit-" rows quit while a picture decodes instead of waiting for the answer: a
// kept icon read again at the next start (the picture cache's worker), or a photo
// decoded for a screen (PictureDecoder::decodeLater, the album browser's road).
// The cached-icons rows ask the picture cache for 9,000 small icons at once: first
// downloaded, decoded and kept on disk, then (at the next start) read back from it.
// The product-list rows run the more-apps checker's whole road instead (download,
// cache, parse, icon prefetches) until every icon has been answered; their outcome
// is what the more-apps button is told ("finish" shows it, "stop" hides it) and how
// many products were read. Their desktop answers at once that nothing is installed.
//
//   build/bench/tarvek-hostile-bench [CASE...]
#include <QCoreApplication>
#include <QDir>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

#include <sys/resource.h>

#include "FakeHttpServer.h"
#include "RawHttpServer.h"
#include "TestPictures.h"
#include "core/promo/MoreAppsChecker.h"
#include "platform/LibraryFolder.h"
#include "platform/PhotoFile.h"
#include "platform/UserDefaults.h"
#include "platform/facebook/FacebookGraphClient.h"
#include "platform/facebook/FacebookSettings.h"
#include "platform/net/HttpClient.h"
#include "platform/net/ImageDownloadCache.h"
#include "platform/net/PictureDecoder.h"
#include "platform/net/ServiceSettings.h"
#include "platform/share/UrlOpener.h"

namespace {

using Answer = FakeHttpServer::Response;
using Framing = FakeHttpServer::Response::Framing;

struct Case {
  const char* name;
  const char* path;
  bool picture;               // fetched as an icon through the picture cache, else as a document
  bool graphListing = false;  // read as a Facebook listing, page after page
  bool productList = false;   // `path` is the maker's server of a product list
  bool raw = false;            // answered by the server of scripted bytes, else by the library server
  bool iconDownloads = false;  // kManyIcons icon downloads at once, "PATH/N.png", as pictures
  bool keptIcon = false;       // an icon kept by the cache, read again by the cache of the next start
  bool photo = false;          // fetched with the picture limits, then decoded whole for a screen
  int quitAfterMs = 0;         // quit this long after asking, whatever the state; 0: at the answer
  bool cachedIcons = false;    // kManyIcons icons at once through the picture cache, "PATH/N.png"
};

// Icons of the icon-downloads and cached-icons rows.
constexpr int kManyIcons = 9000;

// The product lists: 9,000 products (about 900 KB), and one without "enabled".
constexpr int kListProducts = 9000;

const Case kCases[] = {
    {"endless-redirect-body", "/redirect", false},
    {"endless-chunked-document", "/chunked", false},
    {"endless-chunked-icon", "/chunked.png", true},
    {"endless-unannounced-icon", "/unannounced.png", true},
    {"png-10000x10000-icon", "/huge.png", true},
    {"gzip-bomb-document", "/bomb", false},
    {"gzip-bomb-icon", "/bomb.png", true},
    {"graph-50-pages-of-9000-items", "/v9.9/me/albums", false, true},
    {"product-list-9000-apps", "/maker9000", false, false, true},
    {"product-list-without-enabled", "/makeroff", false, false, true},
    {"endless-empty-gzip-members", "/members", false},
    {"endless-header-lines", "/header-lines", false, false, false, true},
    {"endless-header-line", "/header-line", false, false, false, true},
    {"two-different-lengths", "/two-lengths", false, false, false, true},
    {"negative-length", "/negative-length", false, false, false, true},
    {"overflowing-length", "/overflowing-length", false, false, false, true},
    {"overflowing-chunk-size", "/overflowing-chunk", false, false, false, true},
    {"9000-icon-downloads", "/icons", false, false, false, false, true},
    {"progressive-5000-scans-icon", "/scans.jpg", true},
    {"jpeg-15mb-comments-icon", "/comments.jpg", true},
    {"png-15mb-text-icon", "/text.png", true},
    {.name = "quit-5000-scans-icon-decoding", .path = "/scans.jpg", .picture = true, .quitAfterMs = 500},
    {.name = "quit-kept-5000-scans-icon", .path = "/scans.jpg", .picture = true, .keptIcon = true, .quitAfterMs = 300},
    {.name = "quit-kept-64-scans-icon", .path = "/slow.jpg", .picture = true, .keptIcon = true, .quitAfterMs = 300},
    {.name = "quit-48mp-photo-decoding", .path = "/photo.jpg", .picture = false, .photo = true, .quitAfterMs = 300},
    {.name = "quit-48mp-progressive-decoding", .path = "/photo-progressive.jpg", .picture = false, .photo = true,
     .quitAfterMs = 300},
    {.name = "9000-icons-through-the-cache", .path = "/icons", .picture = true, .cachedIcons = true},
    {.name = "9000-kept-icons-next-start", .path = "/icons", .picture = true, .keptIcon = true, .cachedIcons = true},
};

const char* nameOf(HttpResponse::Failure failure) {
  switch (failure) {
    case HttpResponse::Failure::None: return "none";
    case HttpResponse::Failure::Refused: return "refused";
    case HttpResponse::Failure::Network: return "network";
    case HttpResponse::Failure::Timeout: return "timeout";
    case HttpResponse::Failure::TooLarge: return "too-large";
    case HttpResponse::Failure::Redirect: return "redirect";
    case HttpResponse::Failure::Incomplete: return "incomplete";
  }
  return "?";
}

// A Graph listing whose every page holds 9,000 small albums (just under 1 MiB) and
// points at a next one, 50 pages in all.
constexpr int kGraphPages = 50;
constexpr int kGraphItemsPerPage = 9000;

// A field of /proc/self/status, in kB.
qint64 statusKb(const char* field) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith(field)) return line.mid(qstrlen(field)).trimmed().split(' ').first().toLongLong();
  return -1;
}

// Processor time of the whole process so far, user and system.
qint64 cpuMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto ms = [](const timeval& t) { return qint64(t.tv_sec) * 1000 + t.tv_usec / 1000; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Serves the event loop until `done` holds, noting the longest gap between two
// turns of a 5 ms timer.
qint64 serveUntil(const std::function<bool()>& done, qint64* longestGapMs) {
  QElapsedTimer since;
  since.start();
  qint64 last = 0;
  QTimer tick;
  tick.setTimerType(Qt::PreciseTimer);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const qint64 now = since.elapsed();
    *longestGapMs = std::max(*longestGapMs, now - last);
    last = now;
  });
  tick.start(5);
  // Sleeps until the next event (the tick comes at least every 5 ms), so that the
  // processor time measured is the client's work, not this loop's.
  while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  return since.elapsed();
}

// Peak memory from here on (the idle size is the resident size now).
qint64 startPeak() {
  const qint64 idle = statusKb("VmRSS:");
  QFile reset(QStringLiteral("/proc/self/clear_refs"));
  if (reset.open(QIODevice::WriteOnly)) reset.write("5");  // the peak starts again from here
  return idle;
}

// Runs the roads a case takes once, so that the idle size counts the libraries and
// threads they need.
void warmUp(HttpClient& client, ImageDownloadCache& cache, const QString& base) {
  bool warm = false;
  client.get(QUrl(base + QStringLiteral("/warm")), [&](const HttpResponse&) { warm = true; });
  bool icon = false;
  cache.loadImage(QUrl(base + QStringLiteral("/icon.png")), nullptr, [&](const Image&) { icon = true; });
  qint64 ignored = 0;
  serveUntil([&] { return warm && icon; }, &ignored);
}

// Asks the cache for the kManyIcons icons "BASE/N.png" at once; `done` gets how many
// came as pictures once all have come.
void loadManyIcons(ImageDownloadCache& cache, const QString& base, std::function<void(int)> done) {
  auto answered = std::make_shared<std::pair<int, int>>(0, 0);  // all, pictures
  for (int i = 0; i < kManyIcons; ++i) {
    cache.loadImage(QUrl(base + QStringLiteral("/%1.png").arg(i)), nullptr, [answered, done](const Image& image) {
      answered->second += image.isNull() ? 0 : 1;
      if (++answered->first == kManyIcons) done(answered->second);
    });
  }
}

// The application's way out, after the figures: its main loop quits, then what the
// client holds goes as its scopes end.
void quitLikeTheApplication() {
  std::fflush(stdout);
  QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
  QCoreApplication::exec();
}

// A desktop that knows no product, answering at once.
class NothingInstalled : public UrlOpener {
 public:
  bool openURL(const QUrl&, ToolReport) override { return false; }
  bool canOpenURL(const QUrl&) override { return false; }
};

class CheckerReport : public MoreAppsCheckerDelegate {
 public:
  void moreAppsCheckerDidFinish(MoreAppsChecker*) override { told = QStringLiteral("finish"); }
  void moreAppsCheckerDidStop(MoreAppsChecker*) override { told = QStringLiteral("stop"); }
  QString told;
};

// The more-apps checker's road against the product list at `base` + the case's path.
int runProductList(const QString& base, const Case& c, const QDir& dir) {
  UserDefaults::setStandardUserDefaultsFile(dir.filePath(QStringLiteral("defaults.ini")));
  LibraryFolder::setRootForTesting(dir.filePath(QStringLiteral("Library")));
  NothingInstalled desktop;
  UrlOpener::setShared(&desktop);
  ImageDownloadCache cache(dir.filePath(QStringLiteral("images")), ImageDownloadCache::kDefaultMaxBytes,
                           HttpClient::shared());
  ImageDownloadCache::setShared(&cache);
  warmUp(HttpClient::shared(), cache, base);

  ServiceSettings::setOverride(QString::fromLatin1(ServiceSettings::kMakerServer), base + QString::fromLatin1(c.path));
  const qint64 idle = startPeak();
  const qint64 cpuBefore = cpuMs();
  CheckerReport report;
  MoreAppsChecker checker;
  checker.setDelegate(&report);
  checker.check();
  qint64 gap = 0;
  const qint64 elapsed = serveUntil(
      [&] { return !report.told.isEmpty() && HttpClient::shared().pendingCount() == 0 && cache.pendingCount() == 0; }, &gap);
  const qint64 peak = statusKb("VmHWM:");
  std::printf("%lld %lld %lld %lld %lld %s-%d\n", static_cast<long long>(idle), static_cast<long long>(peak),
              static_cast<long long>(elapsed), static_cast<long long>(gap), static_cast<long long>(cpuMs() - cpuBefore),
              qPrintable(report.told), static_cast<int>(checker.getNotInstalledApps().size()));
  quitLikeTheApplication();
  ImageDownloadCache::setShared(nullptr);
  UrlOpener::setShared(nullptr);
  return 0;
}

// The client side: prints "idle_kb peak_kb elapsed_ms longest_gap_ms cpu_ms outcome",
// then quits. Its files go into `dir`, which the launcher removes once it has quit.
int runClient(const QString& base, const Case& c, const QDir& dir) {
  if (c.productList) return runProductList(base, c, dir);
  HttpClient client;
  const QString images = dir.filePath(QStringLiteral("images"));
  std::optional<ImageDownloadCache> kept(std::in_place, images, ImageDownloadCache::kDefaultMaxBytes, client);
  warmUp(client, *kept, base);
  const QUrl url(base + QString::fromLatin1(c.path));
  if (c.keptIcon) {
    // An earlier start fetched and kept it; this start's cache reads it again.
    bool had = false;
    if (c.cachedIcons) {
      loadManyIcons(*kept, url.toString(), [&](int) { had = true; });
    } else {
      kept->loadImage(url, nullptr, [&](const Image&) { had = true; });
    }
    qint64 ignored = 0;
    serveUntil([&] { return had; }, &ignored);
    kept.reset();
    kept.emplace(images, ImageDownloadCache::kDefaultMaxBytes, client);
  }
  ImageDownloadCache& cache = *kept;
  const qint64 idle = startPeak();
  const qint64 cpuBefore = cpuMs();

  std::optional<QString> outcome;
  struct {
    int all = 0;
    int ok = 0;
  } answered;  // of the icon downloads
  ServiceSettings::setOverride(FacebookSettings::kGraphServer, base + QStringLiteral("/v9.9"));
  FacebookGraphClient graph([] { return QString(); }, {}, client);
  if (c.graphListing) {
    graph.sendForAllPages(FacebookGraphRequest::get(QStringLiteral("me/albums")), [&](const FacebookGraphClient::Response& r) {
      outcome = r.ok() ? QStringLiteral("items-%1").arg(r.object.value(QStringLiteral("data")).toArray().size())
                       : QStringLiteral("failure");
    });
  } else if (c.iconDownloads) {
    // Straight through the client: the cache's own work per picture (decoding,
    // keeping it on disk) is measured by the icon and product-list rows.
    for (int i = 0; i < kManyIcons; ++i) {
      client.send(HttpRequest::forPicture(QUrl(url.toString() + QStringLiteral("/%1.png").arg(i))),
                  [&](const HttpResponse& r) {
                    answered.ok += r.isOk() ? 1 : 0;
                    if (++answered.all == kManyIcons) outcome = QStringLiteral("%1-answers").arg(answered.ok);
                  });
    }
  } else if (c.cachedIcons) {
    loadManyIcons(cache, url.toString(), [&](int pictures) { outcome = QStringLiteral("%1-pictures").arg(pictures); });
  } else if (c.picture) {
    cache.loadImage(url, nullptr, [&](const Image& image) {
      outcome = image.isNull() ? QStringLiteral("no-picture") : QStringLiteral("picture");
    });
  } else if (c.photo) {
    client.send(HttpRequest::forPicture(url), [&](const HttpResponse& r) {
      if (r.failed() || !r.isOk()) {
        outcome = QStringLiteral("no-picture");
        return;
      }
      PictureDecoder::decodeLater(r.body, url.path(), PictureDecoder::kAnyPhotoSide, nullptr,
                                  [&](const ImageLoadResult& result) {
                                    outcome = result.ok() ? QStringLiteral("picture") : QStringLiteral("no-picture");
                                  });
    });
  } else {
    client.get(url, [&](const HttpResponse& r) {
      outcome = r.failed() ? QStringLiteral("failure-%1").arg(QString::fromLatin1(nameOf(r.failure)))
                           : QStringLiteral("status-%1").arg(r.statusCode);
    });
  }
  qint64 gap = 0;
  QElapsedTimer asked;
  asked.start();
  const qint64 elapsed = serveUntil(
      [&] { return outcome.has_value() || (c.quitAfterMs > 0 && asked.elapsed() >= c.quitAfterMs); }, &gap);
  const qint64 peak = statusKb("VmHWM:");
  std::printf("%lld %lld %lld %lld %lld %s\n", static_cast<long long>(idle), static_cast<long long>(peak),
              static_cast<long long>(elapsed), static_cast<long long>(gap), static_cast<long long>(cpuMs() - cpuBefore),
              qPrintable(outcome.value_or(QStringLiteral("quit-before"))));
  quitLikeTheApplication();
  return 0;
}

// An answer of scripted bytes: a status line with `headers`, then `body`.
RawHttpServer::Answer rawAnswer(const QByteArray& headers, const QByteArray& body = {}) {
  return {"HTTP/1.1 200 OK\r\n" + headers + "\r\n" + body, {}};
}

void serveHostileBytes(RawHttpServer& server) {
  server.serve(QStringLiteral("/warm"), rawAnswer("Content-Length: 2\r\n", "{}"));
  const QByteArray icon = pngBytes(57, 57, Qt::red);
  server.serve(QStringLiteral("/icon.png"),
               rawAnswer("Content-Type: image/png\r\nContent-Length: " + QByteArray::number(icon.size()) + "\r\n", icon));
  // Headers for as long as the client listens: lines one after another, or one line.
  server.serve(QStringLiteral("/header-lines"), {"HTTP/1.1 200 OK\r\n", "X-Filler: " + QByteArray(1000, 'a') + "\r\n"});
  server.serve(QStringLiteral("/header-line"), {"HTTP/1.1 200 OK\r\nX-Filler: ", QByteArray(1000, 'a')});
  server.serve(QStringLiteral("/two-lengths"),
               rawAnswer("Content-Length: 10\r\nContent-Length: 20\r\n", "0123456789abcdefghij"));
  server.serve(QStringLiteral("/negative-length"), rawAnswer("Content-Length: -1\r\n", "{}"));
  server.serve(QStringLiteral("/overflowing-length"), rawAnswer("Content-Length: 99999999999999999999999\r\n", "{}"));
  server.serve(QStringLiteral("/overflowing-chunk"),
               rawAnswer("Transfer-Encoding: chunked\r\n", "10000000000000002\r\n{}\r\n0\r\n\r\n"));
}

void serveHostileAnswers(FakeHttpServer& server) {
  server.serve(QStringLiteral("/warm"), Answer::json("{}"));
  server.serve(QStringLiteral("/doc"), Answer::json(R"({"enabled": true})"));
  server.serve(QStringLiteral("/icon.png"), Answer::bytes(pngBytes(57, 57, Qt::red), "image/png"));
  server.serve(QStringLiteral("/redirect"), Answer::endlessBody(Framing::Chunked, 302).withHeader("Location", "/doc"));
  server.serve(QStringLiteral("/chunked"), Answer::endlessBody(Framing::Chunked));
  server.serve(QStringLiteral("/chunked.png"), Answer::endlessBody(Framing::Chunked));
  server.serve(QStringLiteral("/unannounced.png"), Answer::endlessBody(Framing::Unannounced));
  server.serve(QStringLiteral("/huge.png"), Answer::bytes(hugePlainPng(10000, 10000, true), "image/png"));
  Answer bomb = Answer::gzipBomb(4LL << 30);  // 4 GiB unpacked
  server.serve(QStringLiteral("/bomb"), bomb);
  bomb.contentType = "image/png";
  server.serve(QStringLiteral("/bomb.png"), bomb);
  // gzip members that each unpack to nothing, without end.
  Answer members = Answer::endlessBody(Framing::Chunked);
  members.body = Answer::gzipBomb(0).body;
  server.serve(QStringLiteral("/members"), members.withHeader("Content-Encoding", "gzip"));
  for (int i = 0; i < kManyIcons; ++i)
    server.serve(QStringLiteral("/icons/%1.png").arg(i), Answer::bytes(pngBytes(57, 57, QColor::fromHsv(i % 360, 200, 200)), "image/png"));

  QByteArray items;
  for (int i = 0; i < kGraphItemsPerPage; ++i) {
    if (i) items += ',';
    items += QStringLiteral(R"({"id":"%1","name":"Album %2 of a listing that goes on and on, page after page"})")
                 .arg(100000000000000LL + i)
                 .arg(i, 6, 10, QLatin1Char('0'))
                 .toUtf8();
  }
  server.route(QStringLiteral("/v9.9/me/albums"), [items](const FakeHttpServer::Request& request) {
    const int page = request.query.queryItemValue(QStringLiteral("after")).toInt();
    QByteArray body = "{\"data\":[" + items + "]";
    if (page + 1 < kGraphPages) {
      const QByteArray after = QByteArray::number(page + 1);
      body += R"(,"paging":{"cursors":{"after":")" + after + R"("},"next":"/v9.9/me/albums?after=)" + after + "\"}";
    }
    return Answer::json(body + "}");
  });

  // The product lists, each product with its icon (at a phone's scale 2); the long
  // one just under the document cap.
  QJsonArray apps;
  const QByteArray icon = pngBytes(114, 114, Qt::blue);
  for (int i = 0; i < kListProducts; ++i) {
    const QString name = QStringLiteral("a%1").arg(i);
    apps.append(QJsonObject{{"icon", name + QStringLiteral(".png")},
                            {"urlScheme", name},
                            {"name", name.toUpper()},
                            {"itunesLink", QStringLiteral("https://x.example/") + name},
                            {"new", i % 3 == 0}});
    server.serve(QStringLiteral("/maker9000/data/icons/%1@2x.png").arg(name), Answer::bytes(icon, "image/png"));
  }
  const QJsonObject list{{"enabled", true}, {"apps", apps}};
  server.serve(QStringLiteral("/maker9000/data/appList-v2.php"),
               Answer::json(QJsonDocument(list).toJson(QJsonDocument::Compact)));
  QJsonObject off = list;
  off.remove(QStringLiteral("enabled"));
  off.insert(QStringLiteral("apps"), QJsonArray{apps.first()});
  server.serve(QStringLiteral("/makeroff/data/appList-v2.php"), Answer::json(QJsonDocument(off).toJson()));
  server.serve(QStringLiteral("/makeroff/data/icons/a0@2x.png"), Answer::bytes(icon, "image/png"));

  // A 2048 x 2048 icon of about 100 KB whose last scan comes 5,000 times more: a pass
  // over all its pixels each.
  server.serve(QStringLiteral("/scans.jpg"),
               Answer::bytes(withLastScanRepeated(progressiveJpegBytes(2048, 2048, QColor(200, 120, 60)), 5000), "image/jpeg"));
  // The costliest icon kept: 2048 x 2048, textured, its last scan repeated up to the
  // most scans accepted.
  QImage textured(2048, 2048, QImage::Format_RGB32);
  for (int y = 0; y < textured.height(); ++y)
    for (int x = 0; x < textured.width(); ++x) textured.setPixel(x, y, qRgb(x / 8, y / 8, (x ^ y) & 255));
  const QByteArray slow = withLastScanRepeated(encodedPicture(textured, "jpeg", true), PhotoFile::kMaxScans - 10);
  server.serve(QStringLiteral("/slow.jpg"), Answer::bytes(slow, "image/jpeg"));
  // 16 x 16 pixels and 15 MB of comments or text around them.
  QByteArray comments, texts;
  const QByteArray words(65000, 'w');
  for (int i = 0; i < 230; ++i) {
    comments += QByteArray("\xFF\xFE", 2) + char((words.size() + 2) >> 8) + char((words.size() + 2) & 0xFF) + words;
    texts += pngChunk("tEXt", QByteArray("Comment\0", 8) + words);
  }
  const QByteArray jpeg = progressiveJpegBytes(16, 16, Qt::red);
  server.serve(QStringLiteral("/comments.jpg"), Answer::bytes(jpeg.left(2) + comments + jpeg.mid(2), "image/jpeg"));
  const QByteArray png = pngBytes(16, 16, Qt::red);
  server.serve(QStringLiteral("/text.png"), Answer::bytes(png.left(33) + texts + png.mid(33), "image/png"));
  // A 48-megapixel photo, as an album may hold.
  QImage photo(8000, 6000, QImage::Format_RGB32);
  for (int y = 0; y < photo.height(); ++y)
    for (int x = 0; x < photo.width(); ++x) photo.setPixel(x, y, qRgb(x / 32, y / 24, 128));
  server.serve(QStringLiteral("/photo.jpg"), Answer::bytes(encodedPicture(photo, "jpeg", false, 90), "image/jpeg"));
  // The same in progressive scans: all of them are read before the first row comes out.
  server.serve(QStringLiteral("/photo-progressive.jpg"),
               Answer::bytes(encodedPicture(photo, "jpeg", true, 90), "image/jpeg"));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() == 5 && args[1] == QLatin1String("--client")) {
    for (const Case& c : kCases)
      if (args[2] == QLatin1String(c.name)) return runClient(args[3], c, QDir(args[4]));
    return 2;
  }

  FakeHttpServer server;
  serveHostileAnswers(server);
  RawHttpServer rawServer;
  serveHostileBytes(rawServer);
  const QString rawBase = rawServer.url(QString()).toString();
  // Body bytes the server sent for a case: a product list's row counts the list's.
  const auto sentFor = [&](const Case& c) {
    if (c.raw) return rawServer.bytesSent(QString::fromLatin1(c.path));
    if (c.productList) return server.bytesSent(QString::fromLatin1(c.path) + QStringLiteral("/data/appList-v2.php"));
    if (!c.iconDownloads && !c.cachedIcons) return server.bytesSent(QString::fromLatin1(c.path));
    qint64 total = 0;
    for (int i = 0; i < kManyIcons; ++i) total += server.bytesSent(QStringLiteral("%1/%2.png").arg(c.path).arg(i));
    return total;
  };
  QTextStream out(stdout);
  out << "case                            idle MB  peak above idle MB  ended after s (limit "
      << HttpRequest::kDefaultTimeoutMs / 1000
      << ")  cpu s  longest loop gap ms  outcome           quit s  server sent MB\n";
  for (const Case& c : kCases) {
    if (args.size() > 1 && !args.contains(QLatin1String(c.name))) continue;
    const qint64 sentBefore = sentFor(c);
    QTemporaryDir files;
    QProcess client;
    client.start(app.applicationFilePath(), {QStringLiteral("--client"), QString::fromLatin1(c.name),
                                             c.raw ? rawBase : server.baseUrl(), files.path()});
    // The figures come first, then the client quits: the quit is timed from them.
    QByteArray figures;
    QElapsedTimer quitting;
    QDeadlineTimer limit(600000);
    while (!figures.endsWith('\n') && client.state() != QProcess::NotRunning && !limit.hasExpired()) {
      client.waitForReadyRead(20);
      figures += client.readAllStandardOutput();
    }
    quitting.start();
    while (client.state() != QProcess::NotRunning && !limit.hasExpired()) client.waitForFinished(5);
    const double quitSeconds = quitting.elapsed() / 1000.0;
    const QList<QByteArray> f = figures.trimmed().split(' ');
    if (f.size() != 6) {
      out << c.name << ": the client gave no figures\n" << client.readAllStandardError();
      continue;
    }
    const double idle = f[0].toDouble() / 1024.0;
    const double above = (f[1].toDouble() - f[0].toDouble()) / 1024.0;
    const double sent = double(sentFor(c) - sentBefore) / (1 << 20);
    out << QString::asprintf("%-31s %7.1f %19.1f %22.2f %6.2f %20lld  %-16s %6.2f %8.1f\n", c.name, idle, above,
                             f[2].toDouble() / 1000.0, f[4].toDouble() / 1000.0, f[3].toLongLong(), f[5].constData(),
                             quitSeconds, sent);
    out.flush();
  }
  return 0;
}
