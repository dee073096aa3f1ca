// The Graph client: what each kind of answer becomes, the token's way (a header,
// never a URL), lists read page by page through their cursors, ids from answers
// checked before they enter a path, and multipart uploads received whole.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "FacebookTestSupport.h"
#include "platform/facebook/FacebookGraphClient.h"

namespace {

// Fixture for the Graph client tests: a login stored as a kept one, and two helpers that each wait
// for one finished answer.
class GraphClientTest : public FacebookTest {
 protected:
  // Stores a login as if one had been made before.
  void storeLogin(const QString& token) {
    // The token is saved to disk first, then the fake server is told to accept it with the same
    // permissions, so the stored login and the server agree.
    FacebookTokenStore::Token stored;
    stored.accessToken = token;
    stored.permissions = {"user_photos"};
    ASSERT_TRUE(FacebookTokenStore::save(stored));
    graph_.acceptToken(token, stored.permissions);
    // Resetting last drops any session left from an earlier step, so what follows starts from the
    // login on disk.
    FacebookSession::resetActiveSession();
  }
  // Sends one request and pumps events until its callback has run. If the wait gives up, the
  // failure is recorded and an empty Response comes back, so the caller's own assertions fail
  // rather than reading an empty optional.
  FacebookGraphClient::Response call(const FacebookGraphRequest& request) {
    std::optional<FacebookGraphClient::Response> got;
    session().graph().send(request, [&](const FacebookGraphClient::Response& r) { got = r; });
    EXPECT_TRUE(waitUntil([&] { return got.has_value(); }));
    return got.value_or(FacebookGraphClient::Response{});
  }
  // The account's albums as one listing, every page it reads.
  QJsonArray listAlbums() {
    // sendForAllPages calls back once, with the pages it read merged into one "data" array. With a
    // page size of 2 and five albums, that is pages of 2, 2 and 1 in three requests.
    std::optional<FacebookGraphClient::Response> got;
    session().graph().sendForAllPages(FacebookGraphRequest::get("me/albums", {{"fields", "id,name"}}),
                                      [&](const FacebookGraphClient::Response& r) { got = r; });
    EXPECT_TRUE(waitUntil([&] { return got.has_value(); }));
    EXPECT_TRUE(got && got->ok());
    // An empty array when no answer came, so a size check fails instead of the test crashing.
    return got ? got->object.value("data").toArray() : QJsonArray();
  }
};

// Each case pairs the server's answer on "me" with the error it must become.
TEST_F(GraphClientTest, EachKindOfAnswerBecomesItsErrorWithASentenceForTheUser) {
  struct Case {
    const char* name;
    FakeHttpServer::Response answer;
    FacebookError::Kind kind;
    // Facebook's error code for answers in the Graph error form, the HTTP status for a page that
    // is not JSON (502), and 0 where neither is read.
    int code;
  };
  using R = FakeHttpServer::Response;
  const Case cases[] = {
      {"expired token", R::json(FakeGraphServer::graphError(190, 463, "Session has expired"), 400),
       FacebookError::Kind::Expired, 190},
      {"permission missing", R::json(FakeGraphServer::graphError(200, 0, "Requires user_photos"), 403),
       FacebookError::Kind::Permission, 200},
      {"graph error with its words", R::json(FakeGraphServer::graphError(100, 33, "Unsupported get request"), 400),
       FacebookError::Kind::Graph, 100},
      {"error form on status 200", R::json(FakeGraphServer::graphError(2, 0, "Service temporarily unavailable")),
       FacebookError::Kind::Graph, 2},
      {"server page", R::withStatus(502, "<html>Bad gateway</html>"), FacebookError::Kind::Server, 502},
      {"malformed JSON", R::json("{\"data\": [1, 2"), FacebookError::Kind::Malformed, 0},
      {"not an object", R::json("[\"data\"]"), FacebookError::Kind::Malformed, 0},
      {"cut off", R::cutOffAnswer("{\"name\": \"Ada Example\", \"id\": \"100\"}"), FacebookError::Kind::Network, 0},
      {"huge answer", R::oversize((1 << 20) + 1, false), FacebookError::Kind::Malformed, 0},
      {"too slow", R::slow(5.0), FacebookError::Kind::Timeout, 0},
  };
  storeLogin("EAAStoredToken1");
  for (const Case& c : cases) {
    // Names the case in any failure inside this loop pass.
    SCOPED_TRACE(c.name);
    // Only the slow answer meets a short time limit: a loaded machine may take a while
    // over the others.
    HttpClient::shared().setMaxTimeoutMs(c.kind == FacebookError::Kind::Timeout ? 400 : 0);
    // Each case sets what the server answers on "me" before its one request.
    graph_.fail("me", c.answer);
    const FacebookGraphClient::Response answer = call(FacebookGraphRequest::get("me"));
    ASSERT_TRUE(answer.error.has_value());
    EXPECT_EQ(answer.error->kind, c.kind);
    EXPECT_EQ(answer.error->code, c.code);
    // Every error carries a sentence for the user, and none carries the server's HTML page.
    EXPECT_FALSE(answer.error->localizedDescription.isEmpty());
    EXPECT_FALSE(answer.error->localizedDescription.contains("html"));
    // Only Graph errors pass on the server's own words; the two Graph cases are told apart by
    // their code, 100 or 2.
    if (c.kind == FacebookError::Kind::Graph) {
      EXPECT_TRUE(answer.error->localizedDescription.contains(c.code == 100 ? "Unsupported get request"
                                                                            : "Service temporarily unavailable"));
    }
  }
  // Nothing answers on a closed port.
  ServiceSettings::setOverride("facebook graph", "http://127.0.0.1:9/v9.9");
  // With no canned answers left, the request really goes to the overridden base address, where
  // nothing listens.
  graph_.clearFailures();
  const FacebookGraphClient::Response unreachable = call(FacebookGraphRequest::get("me"));
  ASSERT_TRUE(unreachable.error.has_value());
  EXPECT_EQ(unreachable.error->kind, FacebookError::Kind::Network);
}

TEST_F(GraphClientTest, AnExpiredTokenIsForgottenOnDisk) {
  storeLogin("EAAStoredToken2");
  // The session opens from the stored token, with no login panel involved.
  session().openWithReadPermissions({"user_photos"}, false, {});
  settle();
  ASSERT_TRUE(session().isOpen());
  // From here the server refuses the stored token.
  graph_.expireTokens();
  const FacebookGraphClient::Response answer = call(FacebookGraphRequest::get("me"));
  ASSERT_TRUE(answer.error.has_value());
  EXPECT_EQ(answer.error->kind, FacebookError::Kind::Expired);
  // The Expired answer both closes the session and deletes the stored token file.
  EXPECT_FALSE(session().isOpen());
  EXPECT_FALSE(QFile::exists(tokenFile()));
}

TEST_F(GraphClientTest, TheTokenTravelsInTheHeaderAndPagesAreReadThroughTheirCursors) {
  LogCapture log;
  storeLogin("EAAStoredToken3");
  // Two albums a page makes five albums come back in three requests.
  graph_.setPageSize(2);
  for (int i = 1; i <= 5; ++i) graph_.addAlbum(QString::number(i), QStringLiteral("Album %1").arg(i), QString(), {});
  session().openWithReadPermissions({}, false, {});
  settle();
  const QJsonArray albums = listAlbums();
  ASSERT_EQ(albums.size(), 5);
  EXPECT_EQ(albums.last().toObject().value("name").toString(), "Album 5");
  EXPECT_EQ(graph_.graphRequestCount("me/albums"), 3);

  // An expired token: the answer is logged, the token is not.
  graph_.expireTokens();
  call(FacebookGraphRequest::get("me"));
  // Every request the server saw so far, album pages and the refused "me" alike.
  for (const FakeHttpServer::Request& r : graph_.http().requests()) {
    EXPECT_FALSE(r.rawQuery.contains("EAAStoredToken3")) << r.path.toStdString() << "?" << r.rawQuery.toStdString();
    EXPECT_FALSE(r.path.contains("EAAStoredToken3"));
    // Requests under the Graph "me" paths must carry the token as a bearer header.
    if (r.path.startsWith("/v9.9/me")) {
      EXPECT_EQ(r.header("authorization"), "Bearer EAAStoredToken3");
    }
  }
  // The log keeps the error code 190 but never the token.
  EXPECT_FALSE(log.lines().join('\n').contains("EAAStoredToken3"));
  EXPECT_TRUE(log.contains("190"));
}

// A listing is read as far as a screen can show it, whatever its pages say: a page
// of thousands of items, or page after page of one item each, is cut short.
TEST_F(GraphClientTest, AListingStopsAtWhatAScreenCanShow) {
  // One shape of listing the server offers, and what the client must make of it.
  struct Case {
    const char* name;
    int itemsPerPage;
    int pagesOffered;  // each but the last points at a next one
    int items;         // items the listing gives
    int requests;      // pages asked for
  };
  // The client's own limits; the cases below are built around them.
  const int most = FacebookGraphClient::kMaxItems;
  const int pages = FacebookGraphClient::kMaxPages;
  // With 9,000 items, one page already passes the item limit, so one request and a cut list. With
  // 400 items a page, three pages are read before the limit is reached. With one item a page, the
  // page limit stops the reading ten pages early. With 3 pages of 50, 150 items, the list ends
  // before either limit.
  const Case cases[] = {
      {"pages of 9,000 items", 9000, 3, most, 1},
      {"pages of 400 items", 400, 5, most, 3},
      {"page after page of one item", 1, pages + 10, pages, pages},
      {"a list that ends first", 50, 3, 150, 3},
  };
  storeLogin("EAAStoredToken5");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops answers queued and never asked for by the last case, such as the two unread pages of
    // the 9,000-item case.
    graph_.clearFailures();
    QList<FakeHttpServer::Response> answers;
    for (int p = 0; p < c.pagesOffered; ++p) {
      QJsonArray data;
      for (int i = 0; i < c.itemsPerPage; ++i) data.append(QJsonObject{{"id", QStringLiteral("%1_%2").arg(p).arg(i)}});
      QJsonObject page{{"data", data}};
      // Every page but the last carries a cursor and a next link. The last has no "paging", which
      // is what ends the listing.
      if (p + 1 < c.pagesOffered) {
        const QString cursor = QStringLiteral("c%1").arg(p + 1);
        // Cursors c1, c2 and so on name the page they lead to.
        page.insert("paging", QJsonObject{{"cursors", QJsonObject{{"after", cursor}}},
                                          {"next", graph_.graphBase() + "/me/albums?after=" + cursor}});
      }
      answers.append(FakeHttpServer::Response::json(QJsonDocument(page).toJson(QJsonDocument::Compact)));
    }
    // The answers are queued, one per request, in page order.
    graph_.failNext("me/albums", answers);
    // Request counts add up over the cases, so each case measures its own difference.
    const int before = graph_.graphRequestCount("me/albums");
    const QJsonArray items = listAlbums();
    ASSERT_EQ(items.size(), c.items);
    // The listing starts with the first page's first item, so the pages are kept in order.
    EXPECT_EQ(items.first().toObject().value("id").toString(), "0_0");
    EXPECT_EQ(graph_.graphRequestCount("me/albums") - before, c.requests);
  }
  // Each page asks for a screenful at once, in place of the Graph API's 25.
  EXPECT_EQ(graph_.http().requests().last().query.queryItemValue("limit"),
            QString::number(FacebookGraphClient::kPageLimit));
}

TEST_F(GraphClientTest, IdsFromAnswersAreCheckedBeforeTheyEnterAPath) {
  // A value as an answer may give it, and the id expected from it, empty where it must be refused.
  struct Case {
    QJsonValue value;
    QString id;
  };
  // Digit strings, and those with an underscore, pass, and an object gives its "id". A whole
  // number is written without a fraction. A huge or negative number gives nothing. So does any
  // string with a slash or a question mark, an object without "id", null, or an array.
  const Case cases[] = {
      {QJsonValue("10150146071791729"), "10150146071791729"},
      {QJsonObject{{"id", "12_34"}, {"name", "Cover"}}, "12_34"},
      {QJsonValue(1234567.0), "1234567"},
      {QJsonValue(1e300), ""},
      {QJsonValue(-12.0), ""},
      {QJsonValue("../me/photos"), ""},
      {QJsonValue("1/photos"), ""},
      {QJsonValue("1?fields=x"), ""},
      {QJsonObject{{"name", "no id"}}, ""},
      {QJsonValue(), ""},
      {QJsonArray{"1"}, ""},
  };
  // The expected id is streamed so a failure shows which case it was.
  for (const Case& c : cases) EXPECT_EQ(FacebookGraphClient::objectIdOf(c.value), c.id) << c.id.toStdString();
}

TEST_F(GraphClientTest, AMultipartUploadArrivesWholeWithItsTextFields) {
  storeLogin("EAAStoredToken4");
  session().openWithReadPermissions({}, false, {});
  settle();
  QByteArray picture = pngBytes(64, 48, QColor(10, 200, 30));
  // Bytes that look like a multipart boundary inside the file do not cut it.
  picture += "\r\n--tarvek-\r\n";
  FacebookGraphRequest upload;
  upload.method = "POST";
  upload.path = "me/photos";
  // A message with non-ASCII text, &, =, %, quotes and a line break: it must arrive unchanged as a
  // form field.
  upload.fields = {{"message", "Grand-père & moi = 100 % \"fun\"\nsecond line"}};
  upload.file = FacebookGraphRequest::File{"picture", "entry.png", "image/png", picture};
  const FacebookGraphClient::Response answer = call(upload);
  // logText is only streamed when the answer failed, so error is set whenever it is read.
  ASSERT_TRUE(answer.ok()) << answer.error->logText.toStdString();
  const FakeHttpServer::Request received = graph_.lastUpload();
  // Byte for byte, the trailing boundary-like bytes included.
  EXPECT_EQ(received.parts.value("picture").content, picture);
  EXPECT_EQ(received.parts.value("picture").contentType, "image/png");
  EXPECT_EQ(received.form.value("message"), "Grand-père & moi = 100 % \"fun\"\nsecond line");
}

}  // namespace
