// The HTTP client against a real server on 127.0.0.1: answers and statuses,
// the size caps, the time limit, redirects, refused URLs, cancelling, the queue of
// requests waiting for their turn, and that every callback arrives on the main
// thread after send() returned. A hostile server (endless bodies or headers,
// redirects whose body never ends, answers cut short or framed unsoundly, gzip bombs
// and endless empty gzip members) gets a failure with a log line, and the server
// sees the client hang up having taken little more than the cap.
#include <QPointer>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "EventLoopWait.h"
#include "FakeHttpServer.h"
#include "Packing.h"
#include "RawHttpServer.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/net/HttpClient.h"

namespace {

using Failure = HttpResponse::Failure;
using Answer = FakeHttpServer::Response;
using Framing = FakeHttpServer::Response::Framing;

// What the loopback sockets themselves may hold between the server and the client
// (the kernel's send and receive buffers grow up to a few tens of megabytes).
constexpr qint64 kSocketSlack = 48LL << 20;

// Gives each framing a label for SCOPED_TRACE; the switch covers the three framings, and the empty
// string after it is returned only for a value outside them.
const char* nameOf(Framing framing) {
  switch (framing) {
    case Framing::Chunked: return "chunked";
    case Framing::Unannounced: return "unannounced";
    case Framing::HugeLength: return "huge length";
  }
  return "";
}

// Each test gets a fresh fake server, raw server and client; members are destroyed in reverse
// order, so client_ and its requests go before either server stops.
class HttpClientTest : public ::testing::Test {
 protected:
  // Sends and waits for the one callback.
  HttpResponse fetch(const HttpRequest& request) {
    // Stays empty until the callback runs, which tells "no answer" apart from an answer whose
    // fields are all default.
    std::optional<HttpResponse> got;
    // Set only once send() has returned, so the callback can prove it was not called from inside
    // send().
    bool returned = false;
    // The callback captures these locals by reference, so it must never run after fetch() returns;
    // the cancel below keeps that rule when no answer came in time.
    const int id = client_.send(request, [&](const HttpResponse& r) {
      EXPECT_TRUE(returned) << "the callback ran inside send()";
      EXPECT_TRUE(MainThread::isMainThread());
      EXPECT_FALSE(got.has_value()) << "a second callback";
      // A copy, so the result outlives whatever the client passed in.
      got = r;
    });
    returned = true;
    // Every request ends by its own time limit; this bound, past it, only ends a hung
    // test, and then the request is cancelled so that no answer reaches this frame later.
    if (!waitUntil([&] { return got.has_value(); }, 120000)) {
      ADD_FAILURE() << "no answer";
      client_.cancel(id);
    }
    // A default HttpResponse when nothing came, so the checks fail on its fields instead of the
    // test throwing on an empty optional.
    return got.value_or(HttpResponse{});
  }
  // Shortcut for a GET to a path on the fake server.
  HttpResponse fetch(const QString& path) { return fetch(HttpRequest::get(server_.url(path))); }
  // Waits until the server has noticed that every client hung up.
  void untilTheServerLetsGo() { EXPECT_TRUE(waitUntil([&] { return server_.answersInProgress() == 0; })); }

  FakeHttpServer server_;
  RawHttpServer raw_;
  // Declared last, so destroyed first.
  HttpClient client_;
};

// Holds the server's answers until the test lets them go, one by one or all; a
// test that ends early lets them all go, so that its servers can stop.
struct Gate {
  // Guards passes; letGo and pass may run on different threads, the test's and the server's.
  std::mutex mutex;
  std::condition_variable opened;
  // Answers allowed through and not yet taken: letGo adds n, and each pass() takes one. For
  // example, letGo(1) frees exactly one waiting handler.
  int passes = 0;
  void letGo(int n) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      passes += n;
    }
    // Notifies after the lock is released, so woken waiters do not block on it at once.
    opened.notify_all();
  }
  void pass() {
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate covers spurious wakeups and a letGo that came before this wait began.
    opened.wait(lock, [this] { return passes > 0; });
    --passes;
  }
};

// The "n" of each request the server saw for `path`, in the order they came.
QList<int> arrivals(const FakeHttpServer& server, const QString& path) {
  // Order follows server.requests(); a request without "n" counts as 0, since toInt() gives 0 on
  // failure.
  QList<int> order;
  for (const FakeHttpServer::Request& r : server.requests())
    if (r.path == path) order.append(r.query.queryItemValue("n").toInt());
  return order;
}

// An HTTP error status with a body is an answer, not a failure.
TEST_F(HttpClientTest, AnswersOfEveryStatusArriveWithTheirBody) {
  server_.serve("/doc.json", Answer::json(R"({"enabled": true})"));
  server_.serve("/missing", Answer::withStatus(404, "gone"));
  server_.serve("/broken", Answer::withStatus(500, "oops"));
  // Services such as the Graph API explain a refusal in the body of a 400.
  server_.serve("/refused", Answer::json(R"({"error": {"code": 190}})", 400));
  server_.serve("/private", Answer::withStatus(403, "no"));
  // Each tuple is a path, the status it must come back with, and its body.
  for (const auto& [path, status, body] :
       {std::tuple{"/doc.json", 200, R"({"enabled": true})"}, std::tuple{"/missing", 404, "gone"},
        std::tuple{"/broken", 500, "oops"}, std::tuple{"/refused", 400, R"({"error": {"code": 190}})"},
        std::tuple{"/private", 403, "no"}}) {
    const HttpResponse r = fetch(QString::fromLatin1(path));
    // failed() stays false for 404, 403, 400 and 500: only the transport can fail.
    EXPECT_FALSE(r.failed()) << path << " " << r.errorString.toStdString();
    EXPECT_EQ(r.statusCode, status) << path;
    EXPECT_EQ(r.body, QByteArray(body)) << path;
    // isOk() is true only for 200.
    EXPECT_EQ(r.isOk(), status == 200) << path;
  }
  // One request for the path means the client did not retry.
  EXPECT_EQ(server_.requestCount("/doc.json"), 1);
}

TEST_F(HttpClientTest, PostCarriesMethodHeadersAndBody) {
  server_.serve("/me/photos", Answer::json(R"({"id": "1"})"));
  // The token travels in the query while the form travels in the body.
  HttpRequest request = HttpRequest::get(server_.url("/me/photos?access_token=abc"));
  request.method = "POST";
  request.setHeader("Content-Type", "application/x-www-form-urlencoded");
  // A form body percent-encoded by hand.
  request.body = "message=hello%20there&x=1";
  const HttpResponse r = fetch(request);
  EXPECT_EQ(r.statusCode, 200);
  ASSERT_EQ(server_.requests().size(), 1);
  const FakeHttpServer::Request seen = server_.requests().first();
  EXPECT_EQ(seen.method, "POST");
  EXPECT_EQ(seen.query.queryItemValue("access_token"), "abc");
  // The server decoded "%20" back to a space, so the body arrived unaltered.
  EXPECT_EQ(seen.form.value("message"), "hello there");
}

TEST_F(HttpClientTest, OversizeAnswersAreCutOffWithALogLine) {
  // A declared length one byte over the document cap.
  server_.serve("/declared", Answer::oversize(HttpRequest::kDocumentMaxBytes + 1, false));
  // A chunked body three times the cap, with no length announced.
  server_.serve("/chunked", Answer::oversize(3 * HttpRequest::kDocumentMaxBytes, true));
  for (const char* path : {"/declared", "/chunked"}) {
    LogCapture log;
    const HttpResponse r = fetch(QString::fromLatin1(path));
    // Both framings fail the same way.
    EXPECT_EQ(r.failure, Failure::TooLarge) << path;
    EXPECT_TRUE(r.body.isEmpty());
    // Either of two log wordings is accepted.
    EXPECT_TRUE(log.contains(QStringLiteral("larger than the %1 bytes").arg(HttpRequest::kDocumentMaxBytes)) ||
                log.contains(QStringLiteral("more than the %1 allowed").arg(HttpRequest::kDocumentMaxBytes)))
        << log.lines().join("|").toStdString();
  }
  // The same size is fine for a picture.
  const HttpResponse picture = fetch(HttpRequest::forPicture(server_.url("/declared")));
  EXPECT_TRUE(picture.isOk()) << picture.errorString.toStdString();
  // The whole kDocumentMaxBytes + 1 bytes arrive.
  EXPECT_EQ(picture.body.size(), HttpRequest::kDocumentMaxBytes + 1);
}

// Three framings times two caps, six cases in all.
TEST_F(HttpClientTest, AnEndlessAnswerEndsAtItsCapWhateverItsFraming) {
  for (const Framing framing : {Framing::Chunked, Framing::Unannounced, Framing::HugeLength}) {
    for (const qint64 cap : {HttpRequest::kDocumentMaxBytes, HttpRequest::kPictureMaxBytes}) {
      SCOPED_TRACE(std::string(nameOf(framing)) + " " + std::to_string(cap));
      // The path differs in framing and cap, so each case gets its own route and its own byte
      // count.
      const QString path = QStringLiteral("/endless-%1-%2").arg(int(framing)).arg(cap);
      server_.serve(path, Answer::endlessBody(framing));
      HttpRequest request = HttpRequest::get(server_.url(path));
      // The cap is set on the request directly, so a document request is tried with the picture
      // cap too.
      request.maxBodyBytes = cap;
      LogCapture log;
      const HttpResponse r = fetch(request);
      EXPECT_EQ(r.failure, Failure::TooLarge);
      EXPECT_TRUE(r.body.isEmpty());
      EXPECT_TRUE(log.contains(QStringLiteral("the %1 bytes allowed").arg(cap)) ||
                  log.contains(QStringLiteral("more than the %1 allowed").arg(cap)))
          << log.lines().join("|").toStdString();
      // bytesSent is read only after the server has noticed the hang-up; before that it could
      // still grow.
      untilTheServerLetsGo();
      // The client took at most the cap; anything beyond it sat in socket buffers.
      EXPECT_LT(server_.bytesSent(path), cap + kSocketSlack);
    }
  }
}

TEST_F(HttpClientTest, AnswersGivenUpFreeTheirConnections) {
  // QtNetwork keeps six connections per host: an answer given up must close its
  // own, or after six the host can no longer be reached.
  server_.serve("/endless", Answer::endlessBody(Framing::Chunked));
  server_.serve("/doc", Answer::json("{}"));
  HttpRequest unbounded = HttpRequest::get(server_.url("/endless"));
  // 1 << 40 bytes, about a terabyte, is never reached.
  unbounded.maxBodyBytes = 1LL << 40;  // so that only the cancel ends it
  // Eight rounds, each giving up two answers: sixteen in all, well past six connections.
  for (int i = 0; i < 8; ++i) {
    // A cancelled request must never call back.
    const int id = client_.send(unbounded, [](const HttpResponse&) { ADD_FAILURE() << "a cancelled request called back"; });
    // Cancels only once the server is streaming, so a live connection is given up.
    ASSERT_TRUE(waitUntil([&] { return server_.bytesSent("/endless") > 0 && server_.answersInProgress() > 0; }));
    client_.cancel(id);
    untilTheServerLetsGo();
    // The same endless answer, this time ended by the default cap instead of by a cancel.
    const HttpResponse tooLarge = fetch("/endless");
    EXPECT_EQ(tooLarge.failure, Failure::TooLarge) << i;
    untilTheServerLetsGo();
  }
  // This succeeds only if the given-up connections were closed.
  const HttpResponse r = fetch("/doc");
  EXPECT_TRUE(r.isOk()) << r.errorString.toStdString();
}

TEST_F(HttpClientTest, ARedirectIsFollowedWithoutReadingItsBody) {
  server_.serve("/here", Answer::json("home"));
  for (const Framing framing : {Framing::Chunked, Framing::Unannounced, Framing::HugeLength}) {
    // Three targets: a same-origin path, a file URL, and an empty string, which means no Location
    // header at all.
    for (const char* target : {"/here", "file:///etc/passwd", ""}) {
      SCOPED_TRACE(std::string(nameOf(framing)) + " to \"" + target + "\"");
      // The path depends only on the framing, so each target replaces the route served before.
      const QString path = QStringLiteral("/endless-redirect-%1").arg(int(framing));
      const Answer redirect = Answer::endlessBody(framing, 302);
      // *target is false only for the empty string.
      server_.serve(path, *target ? redirect.withHeader("Location", target) : redirect);
      // The path is reused across targets, so the log is cleared before each.
      server_.clearLog();
      LogCapture log;
      const HttpResponse r = fetch(path);
      if (QByteArray(target) == "/here") {
        EXPECT_TRUE(r.isOk()) << r.errorString.toStdString();
        EXPECT_EQ(r.body, "home");
      } else {
        EXPECT_EQ(r.failure, Failure::Redirect);
        // Either refusal, the file URL or the missing Location, leaves a log line.
        EXPECT_TRUE(log.contains("redirect from")) << log.lines().join("|").toStdString();
      }
      untilTheServerLetsGo();
      // No cap is added here: the redirect's own body is not read.
      EXPECT_LT(server_.bytesSent(path), kSocketSlack);
    }
  }
}

TEST_F(HttpClientTest, AnswersShorterThanAnnouncedOrNotUnpackableAreFailures) {
  // The gzip of 4000 bytes, without the rest of the answer.
  const QByteArray packed = Answer::gzipBomb(4000).body;
  // Labels any bytes with a Content-Encoding.
  const auto packedAs = [](const QByteArray& body, const QByteArray& encoding) {
    return Answer::bytes(body, "application/octet-stream").withHeader("Content-Encoding", encoding);
  };
  // Lengths announced but not met, a cut connection, a gzip stream cut or padded, plain text
  // labelled gzip, and an encoding the client does not read.
  const struct {
    const char* path;
    // Copied into serve() each round.
    Answer answer;
  } cases[] = {
      {"/five-of-5000", Answer::shortOf(5000, "hello")},
      {"/none-of-5000", Answer::shortOf(5000, "")},
      {"/half", Answer::cutOffAnswer(QByteArray(4000, 'x'))},
      {"/packed-short", Answer::shortOf(packed.size() + 100, packed).withHeader("Content-Encoding", "gzip")},
      {"/packed-half", packedAs(packed.left(packed.size() / 2), "gzip")},
      {"/not-packed", packedAs("{\"plain\": true}", "gzip")},
      {"/unknown-packing", packedAs("{}", "br")},
  };
  // Several rounds: a cut-off answer must never pass for whole, however the
  // connection's closing races the last bytes.
  for (int round = 0; round < 5; ++round) {
    // Each case is served anew before its fetch.
    for (const auto& c : cases) {
      SCOPED_TRACE(c.path);
      server_.serve(QString::fromLatin1(c.path), c.answer);
      LogCapture log;
      const HttpResponse r = fetch(QString::fromLatin1(c.path));
      // Every case, the unknown encoding included, counts as Incomplete.
      EXPECT_EQ(r.failure, Failure::Incomplete) << r.errorString.toStdString();
      EXPECT_TRUE(r.body.isEmpty());
      // Each failure writes at least one log line.
      EXPECT_FALSE(log.lines().isEmpty());
    }
  }
}

TEST_F(HttpClientTest, PackedAnswersAreUnpackedWithinTheCap) {
  // 4000 zero bytes, gzipped.
  server_.serve("/small", Answer::gzipBomb(4000));
  // 64 << 20 bytes, 64 MiB once unpacked.
  server_.serve("/bomb", Answer::gzipBomb(64LL << 20));
  server_.serve("/bomb.png", Answer::gzipBomb(64LL << 20, "image/png"));
  const HttpResponse small = fetch("/small");
  ASSERT_TRUE(small.isOk()) << small.errorString.toStdString();
  // Unpacked, not the packed bytes.
  EXPECT_EQ(small.body, QByteArray(4000, '\0'));
  for (const HttpRequest& request :
       {HttpRequest::get(server_.url("/bomb")), HttpRequest::forPicture(server_.url("/bomb.png"))}) {
    SCOPED_TRACE(request.url.path().toStdString());
    LogCapture log;
    const HttpResponse r = fetch(request);
    // The unpacked size counts against maxBodyBytes, the cap of whichever kind of request this is.
    EXPECT_EQ(r.failure, Failure::TooLarge);
    EXPECT_TRUE(r.body.isEmpty());
    // The log names that request's own cap.
    EXPECT_TRUE(log.contains(QStringLiteral("larger than the %1 bytes allowed").arg(request.maxBodyBytes)))
        << log.lines().join("|").toStdString();
  }
  // "deflate" comes with the zlib wrapper or without, and both are read.
  const QByteArray text = "{\"apps\": [" + QByteArray(5000, 'a') + "]}";
  // In zlib, 15 adds the zlib wrapper and -15 gives raw deflate.
  for (const int windowBits : {15, -15}) {
    const QString path = QStringLiteral("/deflate%1").arg(windowBits);
    server_.serve(path, Answer::bytes(packedWith(text, windowBits), "application/octet-stream")
                            .withHeader("Content-Encoding", "deflate"));
    const HttpResponse r = fetch(path);
    ASSERT_TRUE(r.isOk()) << windowBits << " " << r.errorString.toStdString();
    EXPECT_EQ(r.body, text);
  }
  // Empty gzip members without end unpack to nothing, yet their bytes count.
  Answer members = Answer::endlessBody(Framing::Chunked);
  // 15 + 16 asks zlib for a gzip wrapper; packing nothing gives one empty member, repeated without
  // end.
  members.body = packedWith({}, 15 + 16);
  server_.serve("/members", members.withHeader("Content-Encoding", "gzip"));
  const HttpResponse endless = fetch("/members");
  EXPECT_EQ(endless.failure, Failure::TooLarge) << endless.errorString.toStdString();
  untilTheServerLetsGo();
  // Nothing unpacks, yet packed bytes received count against the document cap, so the client hangs
  // up.
  EXPECT_LT(server_.bytesSent("/members"), HttpRequest::kDocumentMaxBytes + kSocketSlack);
  // Answers the server packs on its own (it does for JSON) arrive unpacked.
  const QByteArray document = "{\"apps\": [" + QByteArray(20000, ' ') + "]}";
  server_.serve("/doc.json", Answer::json(document));
  const HttpResponse plain = fetch("/doc.json");
  ASSERT_TRUE(plain.isOk()) << plain.errorString.toStdString();
  // The body equals the document the server was given.
  EXPECT_EQ(plain.body, document);
}

TEST_F(HttpClientTest, UnsoundFramingAndEndlessHeadersAreFailures) {
  // Builds a raw 200 status line, the given headers, the blank line and a body, with the second
  // Answer field empty.
  const auto status = [](const QByteArray& headers, const QByteArray& body = {}) {
    return RawHttpServer::Answer{"HTTP/1.1 200 OK\r\n" + headers + "\r\n" + body, {}};
  };
  const struct {
    const char* path;
    RawHttpServer::Answer answer;
    // The failure each case must end with.
    Failure failure;
  } cases[] = {
      {"/two-lengths", status("Content-Length: 10\r\nContent-Length: 20\r\n", "0123456789abcdefghij"),
       Failure::Incomplete},
      {"/negative-length", status("Content-Length: -1\r\n", "{}"), Failure::Incomplete},
      {"/overflowing-length", status("Content-Length: 99999999999999999999999\r\n", "{}"), Failure::Incomplete},
      {"/overflowing-chunk", status("Transfer-Encoding: chunked\r\n", "10000000000000002\r\n{}\r\n0\r\n\r\n"),
       Failure::Incomplete},
      {"/not-http", {"<html>hello</html>\r\n\r\n", {}}, Failure::Incomplete},
      {"/silent", {"", {}}, Failure::Network},
      {"/header-lines", {"HTTP/1.1 200 OK\r\n", "X-Filler: " + QByteArray(1000, 'a') + "\r\n"}, Failure::TooLarge},
      {"/header-line", {"HTTP/1.1 200 OK\r\nX-Filler: ", QByteArray(1000, 'a')}, Failure::TooLarge},
      {"/interims", {"", "HTTP/1.1 100 Continue\r\n\r\n"}, Failure::TooLarge},
  };
  // Each case uses the raw server, which sends bytes exactly as given.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    raw_.serve(QString::fromLatin1(c.path), c.answer);
    LogCapture log;
    // The raw server's URL, not the fake server's.
    const HttpResponse r = fetch(HttpRequest::get(raw_.url(QString::fromLatin1(c.path))));
    EXPECT_EQ(r.failure, c.failure) << r.errorString.toStdString();
    // statusCode stays 0 even though a 200 line was received.
    EXPECT_EQ(r.statusCode, 0);
    EXPECT_TRUE(r.body.isEmpty());
    EXPECT_FALSE(log.lines().isEmpty());
    // The raw server must see the hang-up before its count is read.
    EXPECT_TRUE(waitUntil([&] { return raw_.answersInProgress() == 0; }));
    // Endless header lines and interim answers stop well short of the socket slack.
    EXPECT_LT(raw_.bytesSent(QString::fromLatin1(c.path)), kSocketSlack);
  }
  // The same length twice is one length.
  raw_.serve("/same-length", status("Content-Length: 2\r\nContent-Length: 2\r\n", "{}"));
  const HttpResponse same = fetch(HttpRequest::get(raw_.url("/same-length")));
  EXPECT_TRUE(same.isOk()) << same.errorString.toStdString();
  EXPECT_EQ(same.body, "{}");
}

TEST_F(HttpClientTest, RequestsRunAFewAtATimeInTheOrderSent) {
  // Shared pointers, so the route handlers held by the servers and the guard below keep the gates
  // alive.
  auto gate = std::make_shared<Gate>();
  auto otherGate = std::make_shared<Gate>();
  FakeHttpServer other;  // another origin
  // A null shared_ptr still calls its deleter when destroyed, so every exit from the test, an
  // ASSERT included, frees blocked handlers. It is declared after other, so it runs before that
  // server's destructor.
  const std::shared_ptr<void> openAtTheEnd(nullptr, [gate, otherGate](void*) {
    gate->letGo(1000);
    otherGate->letGo(1000);
  });
  // held is captured by an init-capture because a structured binding cannot be captured directly
  // in C++17.
  for (auto [server, held] : {std::pair{&server_, gate}, std::pair{&other, otherGate}}) {
    server->route("/held", [held = held](const FakeHttpServer::Request&) {
      // Blocks the server's handler until the gate gives a pass.
      held->pass();
      return Answer::json("{}");
    });
  }
  QList<int> answered;
  // The context, when given, ties the request to that object's lifetime.
  const auto send = [&](FakeHttpServer& server, int n, QObject* context = nullptr) {
    return client_.send(
        HttpRequest::get(server.url(QStringLiteral("/held?n=%1").arg(n))),
        [&answered, n](const HttpResponse& r) {
          EXPECT_TRUE(r.isOk()) << n << " " << r.errorString.toStdString();
          answered.append(n);
        },
        context);
  };
  QList<int> ids;
  auto* context = new QObject;
  // Twelve requests to one origin; request 9 is tied to context.
  for (int n = 0; n < 12; ++n) ids.append(send(server_, n, n == 9 ? context : nullptr));
  QList<int> elsewhere;
  // Four more to another origin.
  for (int n = 100; n < 104; ++n) elsewhere.append(send(other, n));
  // Four to one origin, and the other gets what is left of the places.
  EXPECT_EQ(client_.runningCount(), HttpClient::kMaxRunning);
  // The other origin gets the places left after this origin's limit.
  ASSERT_TRUE(waitUntil([&] { return other.requestCount("/held") == HttpClient::kMaxRunning - HttpClient::kMaxRunningPerOrigin; }));
  // Cancels the other origin's requests, then frees their handlers.
  for (const int id : elsewhere) client_.cancel(id);
  otherGate->letGo(1000);
  // Only this origin's requests are left running.
  EXPECT_EQ(client_.runningCount(), HttpClient::kMaxRunningPerOrigin);

  // A cancelled request and one whose context is gone leave the queue unsent.
  client_.cancel(ids[8]);
  // Deleting the context drops request 9 while it waits.
  delete context;
  // The server sees exactly as many requests as the per-origin limit allows.
  ASSERT_TRUE(waitUntil([&] { return server_.requestCount("/held") == HttpClient::kMaxRunningPerOrigin; }));
  QList<int> first = arrivals(server_, "/held");
  std::sort(first.begin(), first.end());
  // The first four run together, so they are sorted before comparing.
  EXPECT_EQ(first, QList<int>({0, 1, 2, 3}));
  // Each answer let go makes room for exactly the next one waiting.
  for (int seen = HttpClient::kMaxRunningPerOrigin; seen < 10; ++seen) {
    gate->letGo(1);
    ASSERT_TRUE(waitUntil([&] { return server_.requestCount("/held") == seen + 1; })) << seen;
    EXPECT_EQ(client_.runningCount(), HttpClient::kMaxRunningPerOrigin);
  }
  // After the first four, arrivals follow the order of sending and skip 8 and 9.
  EXPECT_EQ(arrivals(server_, "/held").mid(HttpClient::kMaxRunningPerOrigin), QList<int>({4, 5, 6, 7, 10, 11}));
  // Frees every handler still held.
  gate->letGo(100);
  ASSERT_TRUE(waitUntil([&] { return client_.pendingCount() == 0; }));
  std::sort(answered.begin(), answered.end());
  // Ten answers: all twelve except the cancelled 8 and the orphaned 9, sorted since they may
  // arrive in any order.
  EXPECT_EQ(answered, QList<int>({0, 1, 2, 3, 4, 5, 6, 7, 10, 11}));
  EXPECT_EQ(client_.runningCount(), 0);
}

TEST_F(HttpClientTest, ASlowAnswerTimesOut) {
  // Far longer than the limit set below.
  server_.serve("/slow", Answer::slow(30.0));
  // The time limit covers the whole exchange, redirects included.
  server_.serve("/to-slow", Answer::redirect("/slow"));
  for (const char* path : {"/slow", "/to-slow"}) {
    SCOPED_TRACE(path);
    HttpRequest request = HttpRequest::get(server_.url(QString::fromLatin1(path)));
    // 200 ms, which the log prints as "0.2 s".
    request.timeoutMs = 200;
    LogCapture log;
    const HttpResponse r = fetch(request);
    EXPECT_EQ(r.failure, Failure::Timeout);
    // No status, even when a 302 was received before the slow answer.
    EXPECT_EQ(r.statusCode, 0);
    EXPECT_TRUE(log.contains("within 0.2 s")) << log.lines().join("|").toStdString();
  }
}

TEST_F(HttpClientTest, NoServerAtTheAddressIsANetworkFailure) {
  int closedPort = 0;
  {
    // A server already destroyed leaves a port where nothing is expected to listen.
    FakeHttpServer gone;
    closedPort = gone.port();
  }
  const HttpResponse r = fetch(HttpRequest::get(QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(closedPort))));
  EXPECT_EQ(r.failure, Failure::Network);
  // A network failure still carries an error text.
  EXPECT_FALSE(r.errorString.isEmpty());
}

TEST_F(HttpClientTest, RedirectsFollowThePolicy) {
  FakeHttpServer other;  // another port: another origin
  other.serve("/there", Answer::json("elsewhere"));
  server_.serve("/here", Answer::json("home"));
  server_.serve("/same", Answer::redirect("/here"));
  // The other port counts as another origin.
  server_.serve("/away", Answer::redirect(other.baseUrl() + "/there"));
  server_.serve("/to-file", Answer::redirect("file:///etc/passwd"));
  server_.serve("/to-plain-http", Answer::redirect("http://www.tarvek.example/x"));
  // Redirects forever, each time with n one higher, so only the client's own limit ends it.
  server_.route("/loop", [](const FakeHttpServer::Request& r) {
    return Answer::redirect(QStringLiteral("/loop?n=%1").arg(r.query.queryItemValue("n").toInt() + 1));
  });

  struct Case {
    const char* path;
    bool credentials;
    Failure failure;
    QByteArray body;
  };
  // A cross-origin redirect is followed only without credentials.
  const Case cases[] = {
      {"/same", false, Failure::None, "home"},
      {"/same", true, Failure::None, "home"},
      {"/away", false, Failure::None, "elsewhere"},
      {"/away", true, Failure::Redirect, {}},
      {"/to-file", false, Failure::Redirect, {}},
      {"/to-plain-http", false, Failure::Redirect, {}},
      {"/loop", false, Failure::Redirect, {}},
  };
  for (const Case& c : cases) {
    HttpRequest request = HttpRequest::get(server_.url(QString::fromLatin1(c.path)));
    // Forbids leaving the origin.
    request.carriesCredentials = c.credentials;
    const HttpResponse r = fetch(request);
    EXPECT_EQ(r.failure, c.failure) << c.path << " " << r.errorString.toStdString();
    EXPECT_EQ(r.body, c.body) << c.path;
  }
  // An Authorization header counts as credentials too.
  other.clearLog();
  HttpRequest withToken = HttpRequest::get(server_.url("/away"));
  withToken.setHeader("Authorization", "Bearer secret");
  // A token header alone makes the request count as carrying credentials.
  EXPECT_EQ(fetch(withToken).failure, Failure::Redirect);
  // The other origin never saw the request, so the token never left.
  EXPECT_EQ(other.requestCount("/there"), 0);
}

TEST_F(HttpClientTest, RefusedUrlsNeverReachTheNetwork) {
  // The list covers a file URL, a plain http host, another scheme, an empty URL, a relative path
  // and a script URL.
  for (const char* url : {"file:///etc/passwd", "http://www.tarvek.example/data/appList-v2.php", "ftp://x/y", "",
                          "relative/path.json", "javascript:alert(1)"}) {
    LogCapture log;
    const HttpResponse r = fetch(HttpRequest::get(QUrl(QString::fromLatin1(url))));
    // Refused before any network request is made.
    EXPECT_EQ(r.failure, Failure::Refused) << url;
    EXPECT_TRUE(log.contains("refused to download")) << url;
  }
}

TEST_F(HttpClientTest, CancelledOrOrphanedRequestsNeverCallBack) {
  server_.serve("/doc", Answer::json("{}"));
  server_.serve("/slow", Answer::slow(30.0));
  int calls = 0;
  // Slow, so the cancel below comes before any answer.
  const int cancelled = client_.send(HttpRequest::get(server_.url("/slow")), [&](const HttpResponse&) { ++calls; });
  auto* context = new QObject;
  // The context is deleted right after send(), so this request must not call back.
  client_.send(HttpRequest::get(server_.url("/doc")), [&](const HttpResponse&) { ++calls; }, context);
  delete context;
  client_.cancel(cancelled);
  client_.cancel(cancelled);  // twice is harmless
  bool last = false;
  // Sent last as a marker: once it answers, the earlier requests have had their chance to call
  // back.
  client_.send(HttpRequest::get(server_.url("/doc")), [&](const HttpResponse&) { last = true; });
  ASSERT_TRUE(waitUntil([&] { return last; }));
  // Waits until nothing is left queued or running.
  ASSERT_TRUE(waitUntil([&] { return client_.pendingCount() == 0; }));
  EXPECT_EQ(calls, 0);
}

TEST_F(HttpClientTest, DestroyingTheClientDropsItsCallbacks) {
  server_.serve("/slow", Answer::slow(30.0));
  int calls = 0;
  {
    // Destroyed at the end of the block, with both requests still open.
    HttpClient shortLived;
    shortLived.send(HttpRequest::get(server_.url("/slow")), [&](const HttpResponse&) { ++calls; });
    // Refused at once, yet its failure would still be delivered only after send() returns, so
    // destroying the client must drop it.
    shortLived.send(HttpRequest::get(QUrl("file:///x")), [&](const HttpResponse&) { ++calls; });
  }
  // Runs posted events and deferred deletions, so any callback already queued would have run by
  // now.
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(calls, 0);
}

TEST_F(HttpClientTest, RequestsFromAWorkerThreadAnswerOnTheMainThread) {
  server_.serve("/doc", Answer::json("{}"));
  // Atomics, because the flags are captured in one thread and written in another.
  std::atomic<bool> onMain{false};
  std::atomic<bool> done{false};
  std::thread worker([&] {
    client_.send(HttpRequest::get(server_.url("/doc")), [&](const HttpResponse& r) {
      onMain = MainThread::isMainThread() && r.isOk();
      done = true;
    });
  });
  // Joined first: send() has returned on the worker before any answer is awaited.
  worker.join();
  ASSERT_TRUE(waitUntil([&] { return done.load(); }));
  // The callback ran on the main thread and got a good answer.
  EXPECT_TRUE(onMain);
}

TEST(HttpClientLogTest, LoggedUrlsKeepNoTokens) {
  // User name, password, query and fragment are all dropped.
  EXPECT_EQ(HttpClient::loggableUrl(QUrl("https://user:pw@graph.example/me/photos?access_token=SECRET#frag")),
            "https://graph.example/me/photos");
}

}  // namespace
