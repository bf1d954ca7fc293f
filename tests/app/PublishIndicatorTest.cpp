// The publishing state on a recording double of the notification-area icon, offscreen.
#include "PublishIndicator.h"

#include <QtTest>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr std::int64_t FirstOutcome = 1798120202; // 2026-12-24 13:50:02 UTC

// Broken-down time in UTC, whatever zone the machine is set to, so the clock times in the expected
// texts hold everywhere.
std::tm Utc(std::int64_t time) {
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm broken{};
    gmtime_r(&t, &broken);
    return broken;
}

// Keeps each call instead of only the last value, so a test can check the present state and also
// that nothing was set or shown again.
class RecordingIcon : public PublishIconSurface {
public:
    void SetTip(const QString& tip) override { tips.push_back(tip); }
    void SetWarningPicture(bool warning) override { pictures.push_back(warning); }
    void ShowMessage(const QString& title, const QString& text) override {
        messages.push_back({title, text});
    }

    QString Tip() const { return tips.empty() ? QString() : tips.back(); }
    bool Warning() const { return !pictures.empty() && pictures.back(); }
    QStringList Titles() const {
        QStringList titles;
        for (const auto& message : messages) {
            titles.push_back(message.first);
        }
        return titles;
    }

    std::vector<QString> tips;
    std::vector<bool> pictures;
    std::vector<std::pair<QString, QString>> messages;
};

// An indicator whose outcomes come one minute apart from 13:50:02 UTC.
struct Fixture {
    void Report(const char* outcomes) {
        // The time moves on with each outcome and is kept between calls: Report("S") and then
        // Report("FF") gives outcomes at 13:50:02, 13:51:02 and 13:52:02.
        for (const char* o = outcomes; *o != '\0'; ++o, time += 60) {
            if (*o == 'S') {
                indicator.Outcomes().UpdateSucceeded(time);
            } else {
                indicator.Outcomes().UpdateFailed(time);
            }
        }
    }

    bool hidden = true;
    std::int64_t time = FirstOutcome;
    // The first callback reads hidden when it is asked, so a test can change it midway. It
    // captures this, so a Fixture must stay where it was built.
    CPublishIndicator indicator{[this] { return hidden; }, Utc};
    RecordingIcon icon;
};

const QString Tip = QStringLiteral("Vellicor for Korvane - ");

} // namespace

class PublishIndicatorTest : public QObject {
    Q_OBJECT

private slots:
    void tipAndPictureThroughAFailureSeriesAndARecovery() {
        Fixture f;
        f.indicator.Attach(f.icon);
        QCOMPARE(f.icon.Tip(), Tip + "waiting for the first update");
        QCOMPARE(f.icon.Warning(), false);

        f.Report("S");
        // Report only hands the outcome over; the tip follows when the indicator next polls, so
        // the test has to run the event loop until then.
        QTRY_COMPARE(f.icon.Tip(), Tip + "last published 13:50:02");
        QCOMPARE(f.icon.Warning(), false);
        f.Report("F");
        QTRY_COMPARE(f.icon.Tip(), Tip + "1 update failed since 13:51:02");
        QCOMPARE(f.icon.Warning(), true);
        // Failures two and three, at 13:52:02 and 13:53:02. The tip counts them but keeps the time
        // of the first, and the third one brings the message.
        f.Report("FF");
        QTRY_COMPARE(f.icon.Tip(), Tip + "3 updates failed since 13:51:02");
        QCOMPARE(f.icon.Warning(), true);
        QTRY_COMPARE(f.icon.Titles(), QStringList{"Publishing failed"});
        QCOMPARE(f.icon.messages[0].second,
                 "3 updates in a row failed, the first at 13:51:02. The status log tells why.");
        // A fourth failure changes the tip but brings no second message: the titles checked below
        // hold "Publishing failed" once.
        f.Report("F");
        QTRY_COMPARE(f.icon.Tip(), Tip + "4 updates failed since 13:51:02");
        f.Report("S");
        QTRY_COMPARE(f.icon.Tip(), Tip + "last published 13:55:02");
        QCOMPARE(f.icon.Warning(), false);
        QTRY_COMPARE(f.icon.Titles(), (QStringList{"Publishing failed", "Publishing again"}));
        QCOMPARE(f.icon.messages[1].second, "Published at 13:55:02 after 4 updates that failed.");

        // Unchanged state is not set again.
        const std::size_t tipsSet = f.icon.tips.size();
        // Three intervals give the poll the chance to set the tip or repeat a message, so equal
        // counts mean that it held back.
        QTest::qWait(3 * CPublishIndicator::PollInterval);
        QCOMPARE(f.icon.tips.size(), tipsSet);
        QCOMPARE(f.icon.messages.size(), 2u);
    }

    void notificationsOnlyWhileTheDialogIsHidden() {
        Fixture f;
        f.indicator.Attach(f.icon);
        f.hidden = false;
        f.Report("FFF");
        QTRY_COMPARE(f.icon.Tip(), Tip + "3 updates failed since 13:50:02");
        // Hidden after the third failure: that series has had its moment.
        f.hidden = true;
        f.Report("F");
        QTRY_COMPARE(f.icon.Tip(), Tip + "4 updates failed since 13:50:02");
        QVERIFY(f.icon.messages.empty());
        // The recovery is told although the failures before it were not: the dialog is hidden by
        // the time the success comes.
        f.Report("S");
        QTRY_COMPARE(f.icon.Titles(), QStringList{"Publishing again"});

        // Shown while the next series fails and recovers: nothing, nothing kept for later.
        f.hidden = false;
        // Outcomes from 13:55:02 to 13:58:02. The wait for the last tip makes sure they were seen
        // while hidden is still false.
        f.Report("FFFS");
        QTRY_COMPARE(f.icon.Tip(), Tip + "last published 13:58:02");
        f.hidden = true;
        QTest::qWait(3 * CPublishIndicator::PollInterval);
        QCOMPARE(f.icon.Titles(), QStringList{"Publishing again"});
    }

    void anIconAttachedLaterShowsThePresentStateAtOnce() {
        Fixture f;
        f.Report("SFF");
        QTest::qWait(2 * CPublishIndicator::PollInterval);
        f.indicator.Attach(f.icon);
        // No waiting here: Attach itself must set the tip, without the help of a later poll.
        QCOMPARE(f.icon.Tip(), Tip + "2 updates failed since 13:51:02");
        QCOMPARE(f.icon.Warning(), true);

        f.indicator.Detach();
        // The third failure at 13:53:02 and the success at 13:54:02 both fall in the time without
        // an icon, so the tip from the first Attach stays the only one.
        f.Report("FS");
        QTest::qWait(3 * CPublishIndicator::PollInterval);
        QCOMPARE(f.icon.tips.size(), 1u);
        QVERIFY(f.icon.messages.empty()); // the series passed while no icon was up
        f.indicator.Attach(f.icon);
        QCOMPARE(f.icon.Tip(), Tip + "last published 13:54:02");
        QCOMPARE(f.icon.Warning(), false);
    }

    // The first minute after now that the interval divides, across the hour.
    void nextOwnCaptureIsTheFirstDueMinuteAfterNow_data() {
        QTest::addColumn<int>("secondsAfterFirstOutcome");
        QTest::addColumn<int>("interval");
        QTest::addColumn<QString>("next");
        QTest::newRow("inside a span") << 0 << 5 << "13:55";             // from 13:50:02
        // A minute already begun does not count: 298 seconds after 13:50:02 it is exactly
        // 13:55:00, and the answer is still 14:00.
        QTest::newRow("in a due minute") << 5 * 60 - 2 << 5 << "14:00";  // from 13:55:00
        QTest::newRow("across the hour") << 8 * 60 + 28 << 5 << "14:00"; // from 13:58:30
        QTest::newRow("every minute") << 0 << 1 << "13:51";
        QTest::newRow("once an hour") << 0 << 60 << "14:00";
        QTest::newRow("a quarter") << 0 << 15 << "14:00";
    }

    void nextOwnCaptureIsTheFirstDueMinuteAfterNow() {
        QFETCH(int, secondsAfterFirstOutcome);
        QFETCH(int, interval);
        QFETCH(QString, next);
        const std::int64_t due =
            NextOwnCapture(FirstOutcome + secondsAfterFirstOutcome, interval, Utc);
        QCOMPARE(due % 60, 0);
        QCOMPARE(MinuteText(due, Utc), next);
    }

    // While a run with own capture waits, the tip adds when the next capture comes, and
    // follows it as the minutes pass.
    void theTipNamesTheNextCapture() {
        Fixture f;
        std::optional<std::int64_t> next = FirstOutcome + 4 * 60 + 58; // 13:55:00
        // Captures next by reference, so the changes below reach the indicator without another
        // call.
        f.indicator.SetNextCapture([&next] { return next; });
        f.Report("S");
        f.indicator.Attach(f.icon);
        QCOMPARE(f.icon.Tip(), Tip + "last published 13:50:02, next capture 13:55");
        next = *next + 5 * 60;
        QTRY_COMPARE(f.icon.Tip(), Tip + "last published 13:50:02, next capture 14:00");
        next.reset();
        QTRY_COMPARE(f.icon.Tip(), Tip + "last published 13:50:02");
    }

    void outcomesReportedFromAnotherThread() {
        Fixture f;
        f.indicator.Attach(f.icon);
        constexpr int Series = 200;
        std::thread worker([&f] {
            for (int i = 0; i < Series; ++i) {
                f.Report("FFFS");
            }
            // 200 series of four are 800 outcomes, so the first of these two failures comes 800
            // minutes, or 13 h 20 min, after 13:50:02: at 03:10:02 the next day.
            f.Report("FF");
        });
        // The user-interface thread keeps looking while the worker reports.
        QTRY_COMPARE_WITH_TIMEOUT(f.icon.Tip(), Tip + "2 updates failed since 03:10:02", 20000);
        // The worker uses f, so it must have ended before f goes.
        worker.join();
        QCOMPARE(f.icon.Warning(), true);
    }
};

QTEST_MAIN(PublishIndicatorTest)
#include "PublishIndicatorTest.moc"
