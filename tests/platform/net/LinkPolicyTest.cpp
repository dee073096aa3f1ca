// The link policy as a table: what opens in the browser, what may launch another
// application, what may be downloaded.
#include <gtest/gtest.h>

#include "platform/net/LinkPolicy.h"

namespace {

using Opening = LinkPolicy::Opening;

struct LinkCase {
  const char* url;
  Opening opening;
  bool downloadable;
};

const LinkCase kCases[] = {
    {"https://www.tarvek.example/data/appList-v2.php?app=Tarvek", Opening::Browser, true},
    {"HTTPS://Apps.Example/x", Opening::Browser, true},
    {"http://dlib.net/", Opening::Browser, false},  // plain http leaves this machine: browser only
    {"http://127.0.0.1:8080/data/icons/a.png", Opening::Browser, true},
    {"http://localhost/x", Opening::Browser, true},
    {"http://[::1]:9/x", Opening::Browser, true},
    {"http://127.0.0.1.evil.example/x", Opening::Browser, false},
    {"https:///no-host", Opening::Refused, false},
    {"file:///etc/passwd", Opening::Refused, false},
    {"file://", Opening::Refused, false},
    {"FILE:///home", Opening::Refused, false},
    {"javascript:alert(1)", Opening::Refused, false},
    {"javascript://", Opening::Refused, false},
    {"data:text/html,<b>x</b>", Opening::Refused, false},
    {"ftp://ftp.example/a", Opening::Refused, false},
    {"smb://server/share", Opening::Refused, false},
    {"mailto:someone@example.org", Opening::Refused, false},
    {"selvik://", Opening::Application, false},
    {"SELVIK://", Opening::Application, false},
    {"x-kelvo.app+2://", Opening::Application, false},
    // Installed handlers that are none of the maker's products.
    {"steam://", Opening::Refused, false},
    {"apt://", Opening::Refused, false},
    {"ghelp://", Opening::Refused, false},
    {"selvik://open?photo=/etc/passwd", Opening::Refused, false},  // only the bare launch URL
    {"selvik:", Opening::Refused, false},
    {"selvik:///path", Opening::Refused, false},
    {"2selvik://", Opening::Refused, false},
    {"", Opening::Refused, false},
    {"   ", Opening::Refused, false},
    {"/data/icons/a.png", Opening::Refused, false},
    {"icons/a.png", Opening::Refused, false},
    {"//www.tarvek.example/x", Opening::Refused, false},
};

TEST(LinkPolicyTest, EachUrlGetsItsVerdict) {
  LinkPolicy::forgetApplicationSchemes();
  LinkPolicy::allowApplicationSchemes({"selvik", "X-Kelvo.App+2"});
  for (const LinkCase& c : kCases) {
    const QUrl url(QString::fromUtf8(c.url));
    EXPECT_EQ(LinkPolicy::openingFor(url), c.opening) << c.url;
    EXPECT_EQ(LinkPolicy::isDownloadable(url), c.downloadable) << c.url;
  }
}

TEST(LinkPolicyTest, OnlyTheSchemesAllowedAsProductsLaunch) {
  LinkPolicy::forgetApplicationSchemes();
  EXPECT_EQ(LinkPolicy::openingFor(QUrl("selvik://")), Opening::Refused);
  // What may not name an application is never allowed, whoever lists it.
  LinkPolicy::allowApplicationSchemes({"selvik", "file", "javascript", "https", "bad scheme", ""});
  EXPECT_EQ(LinkPolicy::openingFor(QUrl("selvik://")), Opening::Application);
  for (const char* url : {"file://", "javascript://", "zorvan://"})
    EXPECT_EQ(LinkPolicy::openingFor(QUrl(url)), Opening::Refused) << url;
  EXPECT_EQ(LinkPolicy::openingFor(QUrl("https://apps.tarvek.example/")), Opening::Browser);
  // Asking the desktop about a scheme needs no allowance.
  EXPECT_EQ(LinkPolicy::applicationUrl("zorvan").toString(), "zorvan://");
  LinkPolicy::forgetApplicationSchemes();
}

TEST(LinkPolicyTest, ApplicationUrlIsTheBareSchemeOrNothing) {
  EXPECT_EQ(LinkPolicy::applicationUrl("selvik").toString(), "selvik://");
  for (const char* scheme : {"file", "javascript", "http", "https", "data", "", "se lvik", "a/b", "../x", "é"})
    EXPECT_TRUE(LinkPolicy::applicationUrl(QString::fromUtf8(scheme)).isEmpty()) << scheme;
}

}  // namespace
