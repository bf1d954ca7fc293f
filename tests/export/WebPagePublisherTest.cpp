#include "WebPagePublisher.h"

#include "FakeClock.h"
#include "MemoryTextControl.h"
#include "StatusLog.h"
#include "TempFolder.h"
#include "WholeFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class WebPagePublish : public testing::Test {
protected:
    WebPageFacts Facts() {
        WebPageFacts facts;
        facts.pictureTime = 1798895112;
        facts.pictureLocal = files.LocalTime(facts.pictureTime);
        facts.image = "screen.gif";
        facts.animation = "animation.gif";
        return facts;
    }
    std::string Folder() const { return folder.path.string(); }

    TempFolder folder{"vellicor-page-"};
    FakeClock files{0};
    MemoryTextControl control;
    StatusLog statusLog{control};
    WebPagePublisher publisher{files, statusLog};
    std::vector<std::string> uploads{"screen.gif"};
};

TEST_F(WebPagePublish, PageAndStatusAreWrittenAndQueuedAfterWhatIsThere) {
    ASSERT_TRUE(publisher.Publish(Folder(), Facts(), uploads));
    const std::string page = Folder() + "/index.html", status = Folder() + "/status.json";
    EXPECT_EQ(uploads, (std::vector<std::string>{"screen.gif", page, status}));
    EXPECT_EQ(ReadWholeFile(page), WebPageHtml(Facts()));
    EXPECT_EQ(ReadWholeFile(status), WebStatusJson(Facts()));
    EXPECT_EQ(control.GetText(),
              page + " (web page) created.\r\n" + status + " (page status) created.\r\n");
    // The next update replaces its own page.
    WebPageFacts later = Facts();
    later.frames = 2;
    uploads.clear();
    ASSERT_TRUE(publisher.Publish(Folder(), later, uploads));
    EXPECT_EQ(uploads.size(), 2u);
    EXPECT_EQ(ReadWholeFile(status), WebStatusJson(later));
}

TEST_F(WebPagePublish, AUsersOwnPageIsLeftAloneAndToldOnce) {
    const std::string page = Folder() + "/index.html", status = Folder() + "/status.json";
    WriteWholeFile(page, "<!DOCTYPE html><p>My own page</p>\n");
    for (int update = 0; update < 2; ++update) {
        uploads.clear();
        ASSERT_TRUE(publisher.Publish(Folder(), Facts(), uploads));
        EXPECT_EQ(uploads, std::vector<std::string>{status});
    }
    EXPECT_EQ(ReadWholeFile(page), "<!DOCTYPE html><p>My own page</p>\n");
    EXPECT_EQ(control.GetText(),
              page +
                  " is not a page of Vellicor: it is left as it is, and only the page status "
                  "is published.\r\n" +
                  status + " (page status) created.\r\n" + status + " (page status) created.\r\n");
}

TEST_F(WebPagePublish, AFolderThatTakesNoFileFailsWithItsReason) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "root writes into any folder";
    }
    ASSERT_EQ(chmod(Folder().c_str(), 0555), 0);
    EXPECT_FALSE(publisher.Publish(Folder(), Facts(), uploads));
    chmod(Folder().c_str(), 0755);
    EXPECT_EQ(uploads, std::vector<std::string>{"screen.gif"});
    EXPECT_NE(control.GetText().find("Writing the web page failed: " + Folder() +
                                     "/index.html: the folder " + Folder() + " is not writable."),
              std::string::npos);
}

TEST_F(WebPagePublish, AMissingFolderFails) {
    EXPECT_FALSE(publisher.Publish(Folder() + "/gone", Facts(), uploads));
    EXPECT_EQ(uploads, std::vector<std::string>{"screen.gif"});
    EXPECT_NE(control.GetText().find("Writing the web page failed: " + Folder() +
                                     "/gone/index.html could not be written."),
              std::string::npos);
}

} // namespace
