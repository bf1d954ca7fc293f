#include "WebPage.h"

#include <gtest/gtest.h>

namespace {

// 2027-01-02 13:05:12 UTC, broken down with the given offset from it.
constexpr std::int64_t PictureTime = 1798895112;

std::tm LocalAt(std::int64_t time, int offsetMinutes) {
    const std::time_t shifted = static_cast<std::time_t>(time + offsetMinutes * 60);
    std::tm local{};
    gmtime_r(&shifted, &local);
    return local;
}

WebPageFacts Facts() {
    WebPageFacts facts;
    facts.pictureTime = PictureTime;
    facts.pictureLocal = LocalAt(PictureTime, 60);
    facts.width = 1920;
    facts.height = 1080;
    facts.frames = 12;
    facts.image = "screen.gif";
    facts.animation = "animation.gif";
    facts.comment = "Our screen";
    facts.staleMinutes = 10;
    return facts;
}

TEST(WebPage, Iso8601CarriesTheOffsetOfTheLocalTime) {
    const struct {
        int offsetMinutes;
        const char* expected;
    } cases[] = {
        {0, "2027-01-02T13:05:12+00:00"},    {60, "2027-01-02T14:05:12+01:00"},
        {-180, "2027-01-02T10:05:12-03:00"}, {345, "2027-01-02T18:50:12+05:45"},
        {630, "2027-01-02T23:35:12+10:30"},  {-600, "2027-01-02T03:05:12-10:00"},
        {780, "2027-01-03T02:05:12+13:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Iso8601(PictureTime, LocalAt(PictureTime, c.offsetMinutes)), c.expected)
            << c.offsetMinutes;
    }
}

TEST(WebPage, StatusTellsTimeNextUpdateSizeFramesAndNames) {
    WebPageFacts facts = Facts();
    EXPECT_EQ(WebStatusJson(facts),
              "{\"time\":\"2027-01-02T14:05:12+01:00\",\"next\":null,\"width\":1920,"
              "\"height\":1080,\"frames\":12,\"image\":\"screen.gif\","
              "\"animation\":\"animation.gif\"}\n");
    facts.nextTime = PictureTime + 288;
    facts.nextLocal = LocalAt(PictureTime + 288, 60);
    facts.image.clear();
    facts.animation = "a \"b\"\\c\x01.gif";
    EXPECT_EQ(WebStatusJson(facts),
              "{\"time\":\"2027-01-02T14:05:12+01:00\",\"next\":\"2027-01-02T14:10:00+01:00\","
              "\"width\":1920,\"height\":1080,\"frames\":12,\"image\":null,"
              "\"animation\":\"a \\\"b\\\"\\\\c\\u0001.gif\"}\n");
}

TEST(WebPage, PageIsSmallMarkedAndShowsBothPicturesWithTheCommentAsText) {
    const std::string page = WebPageHtml(Facts());
    EXPECT_LE(page.size(), 4096u);
    EXPECT_EQ(page.rfind("<!DOCTYPE html>\n", 0), 0u);
    EXPECT_TRUE(IsOwnWebPage(page));
    EXPECT_NE(page.find("<img id=\"i\" src=\"screen.gif\" alt=\"Our screen\">"), std::string::npos);
    EXPECT_NE(page.find("<img id=\"a\" src=\"animation.gif\" alt=\"Our screen\">"),
              std::string::npos);
    EXPECT_NE(page.find("data-stale=\"10\""), std::string::npos);
    EXPECT_NE(page.find("<p id=\"s\">Picture of 2027-01-02 14:05</p>"), std::string::npos);
    // Nothing from elsewhere: no address with a scheme or a host.
    EXPECT_EQ(page.find("://"), std::string::npos);
    EXPECT_EQ(page.find("src=\"/"), std::string::npos);
}

TEST(WebPage, NamesAndCommentCannotBreakOutOfThePage) {
    WebPageFacts facts = Facts();
    facts.image = "my \"screen\" #1?.gif";
    facts.animation.clear();
    facts.comment = "<script>alert('x')</script> & \"more\"";
    const std::string page = WebPageHtml(facts);
    EXPECT_NE(page.find("src=\"my%20%22screen%22%20%231%3F.gif\""), std::string::npos);
    EXPECT_NE(page.find("alt=\"&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; "
                        "&quot;more&quot;\""),
              std::string::npos);
    EXPECT_EQ(page.find("id=\"a\""), std::string::npos);
}

TEST(WebPage, APageWithoutTheMarkerIsTheUsersOwn) {
    EXPECT_FALSE(IsOwnWebPage("<!DOCTYPE html>\n<html><body>My page</body></html>\n"));
    EXPECT_FALSE(IsOwnWebPage(""));
}

} // namespace
