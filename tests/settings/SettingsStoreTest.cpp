/*
 * Checks how settings travel between a dialog's members and controls, a key held in memory and an
 * optional secret store, and what each side holds after a failure. A Dialog owns the settings, the
 * lists and the messages, and the SettingsStore made from it works on them in place. The usual
 * path is to fill one Dialog, save it, load a second one from the same registry and compare.
 * Subclasses of the memory registry and the secret store report a missing key, record reads or
 * hold answers back, so that the order of calls can be checked too. The same dialog also feeds the
 * check of how an export job is filled.
 */
#include "SettingsStore.h"

#include "MemoryRegistry.h"
#include "MemorySecretStore.h"
#include "MemoryTextControl.h"
#include "PasswordScrambling.h"
#include "ScopedEnvironment.h"
#include "ScramblerKey.h"
#include "StartChecks.h"

#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <set>
#include <vector>

// GoogleTest finds this function by argument-dependent lookup when a comparison of two settings
// fails, so it stands at global scope and not in the unnamed namespace below. The labels are the
// names the values are stored under. A member added to the settings needs an entry here as well,
// or a mismatch in it is reported with two texts that look alike.
void PrintTo(const MainDlgSettings& s, std::ostream* out) {
    *out << "{SC=" << s.captureFile << " IF=" << s.imageFile << " AF=" << s.animationFile
         << " IC=" << s.imageComment << " AC=" << s.animationComment << " RM=" << s.remoteLocation
         << " LG=" << s.ftpLogin << " EG=" << s.ftpPassword << " ISC=" << s.captureEnabled
         << " SW=" << s.activateBeforeCapture << " BP=" << s.beepBeforeCapture
         << " DC=" << s.disconnectAfterTransfer << " AUS=" << s.autoStart
         << " UST=" << s.uploadViaTempFile << " FM=" << s.ftpMode << " SCI=" << s.captureInterval
         << " RT=" << s.rate << " SP=" << s.span << " PA=" << s.frameDelay
         << " SF=" << s.skipMinutes << " CPO=" << s.changedPartOnly << " WP=" << s.publishWebPage
         << " WPA=" << s.publicAddress << "}";
}

namespace {

// A list box of the eight colour-depth entries.
class DepthList : public ListSelection {
public:
    int GetCurSel() const override { return selection; }
    // An index outside 0 to 7 leaves no selection, as a list box does. A stored 12 therefore ends
    // as -1 and is not brought back to the nearest entry.
    void SetCurSel(int index) override { selection = index >= 0 && index < 8 ? index : -1; }

    // The starting selection is the last entry. Loads that find nothing stored are expected to end
    // at 7, so one that picked another depth would show.
    int selection = 7;
};

// The message callback of a store points back into this object and a load writes into its members.
// A Dialog must therefore outlive the stores made from it and stay where it is while they are in
// use.
struct Dialog {
    MainDlgSettings settings;
    DepthList imageDepthList;
    DepthList animationDepthList;
    MemoryTextControl uploadList;
    std::vector<std::string> messages;

    // Each call makes a new store that knows nothing of an earlier load, so a save and a load
    // through two calls share only the registry and the secret store. Tests that depend on what a
    // load learned, such as whether the password arrived, keep one store for both steps. Without
    // `secrets` the password goes into the registry, scrambled.
    SettingsStore Store(MemoryRegistry& registry, SecretStore* secrets = nullptr) {
        return SettingsStore(
            registry, settings, [this](const std::string& text) { messages.push_back(text); },
            secrets);
    }
    // The order matters: both depth lists have the same type, so exchanging them would still
    // compile and would swap the image depth with the animation depth. A list load changes the
    // dialog's own controls through this value.
    MainDlgSettingsControls Controls() { return {imageDepthList, animationDepthList, uploadList}; }
};

// Shown for a key that cannot be opened, for reading as for writing. A failure after the opening
// has a longer message that names the place and the reason.
const char* const RegistryError = "An error occurred while accessing registry.";

// What a load leaves in the members when nothing is stored.
MainDlgSettings LoadedDefaults() {
    MainDlgSettings s;
    // A load sets the mode even if none is stored, to 0 for active mode. A key that cannot be
    // opened leaves the mode as constructed, which is why that test compares with a plain
    // MainDlgSettings instead.
    s.ftpMode = 0;
    return s;
}

// Each case puts values into an empty registry, loads them into a new dialog and applies its
// expected changes to the loaded defaults. Because the whole settings are compared, a case also
// shows that no other member moved. The empty message list shows that a value of the wrong size is
// passed over silently.
TEST(SettingsStore, LoadReadsEveryValueWithItsEncoding) {
    struct Case {
        const char* what;
        std::function<void(MemoryRegistry&)> store;
        std::function<void(MainDlgSettings&)> expect;
    };
    // The longest text a load accepts: 19999 characters and the terminating zero make 20000 bytes.
    // One character more no longer fits, and the member then keeps its default instead of
    // receiving a shortened text.
    const std::string longest(19999, 'x');
    const Case cases[] = {
        {"nothing stored", [](MemoryRegistry&) {}, [](MainDlgSettings&) {}},
        {"texts",
         [](MemoryRegistry& r) {
             r.StoreText("SC", "/tmp/capture.bmp");
             r.StoreText("IF", "/srv/www/screen.gif");
             r.StoreText("AF", "/srv/www/anim.gif");
             r.StoreText("IC", "image comment");
             r.StoreText("AC", "animation comment");
             r.StoreText("RM", "ftp.example.org/pub");
             r.StoreText("LG", "anonymous");
             r.StoreText("WPA", "https://example.org/cam/");
         },
         [](MainDlgSettings& s) {
             s.captureFile = "/tmp/capture.bmp";
             s.imageFile = "/srv/www/screen.gif";
             s.animationFile = "/srv/www/anim.gif";
             s.imageComment = "image comment";
             s.animationComment = "animation comment";
             s.remoteLocation = "ftp.example.org/pub";
             s.ftpLogin = "anonymous";
             s.publicAddress = "https://example.org/cam/";
         }},
        {"numbers, negative and extreme ones unchanged",
         [](MemoryRegistry& r) {
             // Numbers reach the members without any clamping, so code that uses loaded settings
             // cannot count on a range.
             r.StoreNumber("SCI", 5);
             r.StoreNumber("RT", -3);
             r.StoreNumber("SP", 2147483647);
             // Written as a subtraction because 2147483648 does not fit in a 32-bit int, so the
             // smallest value cannot be written as a plain negative literal of that type.
             r.StoreNumber("PA", -2147483647 - 1);
             // Needs more than 16 bits: a conversion to 16 bits on the way would turn 70000 into
             // 4464.
             r.StoreNumber("SF", 70000);
         },
         [](MainDlgSettings& s) {
             s.captureInterval = 5;
             s.rate = -3;
             s.span = 2147483647;
             s.frameDelay = -2147483647 - 1;
             s.skipMinutes = 70000;
         }},
        {"flags set by TRUE",
         [](MemoryRegistry& r) {
             // FM is among the flags because the mode is stored in the same way as the check
             // boxes, with TRUE for passive mode.
             for (const char* name : {"ISC", "SW", "BP", "DC", "AUS", "UST", "FM", "CPO", "WP"}) {
                 r.StoreText(name, "TRUE");
             }
         },
         [](MainDlgSettings& s) {
             s.captureEnabled = s.activateBeforeCapture = s.beepBeforeCapture = 1;
             s.disconnectAfterTransfer = s.autoStart = s.uploadViaTempFile = s.ftpMode = 1;
             s.changedPartOnly = 1;
             s.publishWebPage = 1;
         }},
        {"only a leading F clears a flag",
         [](MemoryRegistry& r) {
             // The first character decides, and only a capital F there means 0. FALSE and F clear
             // the flag, while false, no, an empty text and FALSE after a space all set it.
             r.StoreText("ISC", "FALSE");
             r.StoreText("SW", "false");
             r.StoreText("BP", "");
             r.StoreText("DC", "F");
             r.StoreText("AUS", "no");
             r.StoreText("UST", " FALSE");
             r.StoreText("FM", "false");
         },
         [](MainDlgSettings& s) {
             // ISC and DC are not listed because FALSE and F clear them, which is also their
             // default.
             s.activateBeforeCapture = s.beepBeforeCapture = s.autoStart = 1;
             s.uploadViaTempFile = s.ftpMode = 1;
         }},
        {"FM FALSE is active mode", [](MemoryRegistry& r) { r.StoreText("FM", "FALSE"); },
         [](MainDlgSettings&) {}},
        {"scrambled password",
         [](MemoryRegistry& r) { r.StoreText("EG", ScramblePassword("s3cret pass")); },
         [](MainDlgSettings& s) { s.ftpPassword = "s3cret pass"; }},
        {"text of 19999 characters is read", [&](MemoryRegistry& r) { r.StoreText("SC", longest); },
         [&](MainDlgSettings& s) { s.captureFile = longest; }},
        {"longer text is ignored", [&](MemoryRegistry& r) { r.StoreText("SC", longest + "y"); },
         [](MainDlgSettings&) {}},
        {"longer flag text is ignored",
         [&](MemoryRegistry& r) { r.StoreText("ISC", "TRUE" + longest); }, [](MainDlgSettings&) {}},
        {"number wider than 4 bytes is ignored",
         [](MemoryRegistry& r) { r.values["RT"] = std::string("\x05\0\0\0\0\0\0\0", 8); },
         [](MainDlgSettings&) {}},
        {"text read as a number does not fit", [](MemoryRegistry& r) { r.StoreText("SP", "TRUE"); },
         [](MainDlgSettings&) {}},
        {"text ends at its first zero byte",
         [](MemoryRegistry& r) { r.values["LG"] = std::string("user\0rest\0", 10); },
         [](MainDlgSettings& s) { s.ftpLogin = "user"; }},
        // A key may hand out a text without its terminating zero.
        {"unterminated text of 19999 characters is read",
         [&](MemoryRegistry& r) { r.values["SC"] = longest; },
         [&](MainDlgSettings& s) { s.captureFile = longest; }},
        {"unterminated text filling the buffer is ignored",
         [&](MemoryRegistry& r) {
             // Writing to `values` directly stores the bytes without a terminating zero. These
             // 20000 bytes would fill the buffer and leave no room for one, so the text counts as
             // too long, although 19999 unterminated bytes are still read.
             r.values["SC"] = longest + "y";
             // The password needs a check of its own, since its stored text is unscrambled before
             // it reaches the member.
             r.values["EG"] = std::string(20000, 'p');
         },
         [](MainDlgSettings&) {}},
    };
    for (const Case& c : cases) {
        MemoryRegistry registry;
        c.store(registry);
        Dialog dialog;
        dialog.Store(registry).LoadSettings();
        MainDlgSettings expected = LoadedDefaults();
        c.expect(expected);
        EXPECT_EQ(dialog.settings, expected) << c.what;
        EXPECT_TRUE(dialog.messages.empty()) << c.what;
    }
}

// The number in a log entry is the handle, so the two entries show one handle opened and closed
// again. Reads of values leave no trace in this log, which is why the order of reading is checked
// with a registry of its own further down.
TEST(SettingsStore, LoadOpensTheKeyForReadingAndCreatesIt) {
    MemoryRegistry registry;
    Dialog dialog;
    dialog.Store(registry).LoadSettings();
    EXPECT_TRUE(registry.created);
    EXPECT_EQ(registry.log, (std::vector<std::string>{"1 create read", "1 close"}));
}

// A key that is not there until something is stored in it.
class FirstRunRegistry : public MemoryRegistry {
public:
    // `created` turns true once a key is created, so the first save ends the first run. A test can
    // also set it by hand to get a key that exists but holds nothing.
    bool Exists() override { return created; }
};

// With no key present, both loads must fill in usable values without opening the key, since
// opening it for reading would create it. The cases cover an absolute pictures folder, an unset
// one and a relative one. The relative one is ignored, as the XDG rules ask, and the folder under
// HOME is used instead.
TEST(SettingsStore, FirstRunGetsValuesThatStartAcceptsWithoutOpeningTheKey) {
    struct Case {
        const char* pictures; // XDG_PICTURES_DIR, null for unset
        const char* folder;
    };
    for (const Case& c : {Case{"/srv/pics", "/srv/pics/Vellicor/"},
                          Case{nullptr, "/home/tester/Pictures/Vellicor/"},
                          Case{"relative/pics", "/home/tester/Pictures/Vellicor/"}}) {
        // The default paths are built from these two variables, so both are set before the load.
        // Fixing HOME as well keeps the result independent of the account that runs the test.
        ScopedEnvironment home("HOME", "/home/tester");
        ScopedEnvironment pictures("XDG_PICTURES_DIR", c.pictures);
        FirstRunRegistry registry;
        Dialog dialog;
        SettingsStore store = dialog.Store(registry);
        store.LoadSettings();
        store.LoadListSettings(dialog.Controls());

        // Starts from the plain members and not from LoadedDefaults(), because a first run chooses
        // passive mode while a load from an existing key without FM gives active mode.
        MainDlgSettings expected;
        expected.captureFile = std::string(c.folder) + "screen.bmp";
        expected.imageFile = std::string(c.folder) + "screen.gif";
        expected.animationFile = std::string(c.folder) + "animation.gif";
        expected.rate = 10;
        expected.span = 120;
        expected.frameDelay = 300;
        expected.skipMinutes = 5;
        expected.captureEnabled = 1;
        expected.captureInterval = 5;
        expected.ftpMode = 1;
        expected.uploadViaTempFile = 1;
        expected.changedPartOnly = 1;
        EXPECT_EQ(dialog.settings, expected) << c.folder;
        EXPECT_TRUE(registry.log.empty()) << "nothing is stored until the settings are saved";
        // As long as this stays false, the next start is a first run again and gets the same
        // values.
        EXPECT_FALSE(registry.created);
        EXPECT_EQ(dialog.imageDepthList.selection, 7);
        EXPECT_EQ(dialog.uploadList.GetText(), "");
        EXPECT_TRUE(dialog.messages.empty());
    }
}

// What counts as a first run is the missing key, not missing values. An existing key that holds
// nothing gives the plain defaults, and after a save the stored values win over those of a first
// run: the rate reads back as 42 and not as 10.
TEST(SettingsStore, StoredKeyWithoutValuesKeepsTheDefaultsOfEveryLoad) {
    FirstRunRegistry registry;
    registry.created = true;
    Dialog dialog;
    dialog.Store(registry).LoadSettings();
    EXPECT_EQ(dialog.settings, LoadedDefaults());

    // After a first run's save the saved values are what the next start reads.
    FirstRunRegistry fresh;
    Dialog first;
    SettingsStore store = first.Store(fresh);
    store.LoadSettings();
    first.settings.rate = 42;
    store.SaveSettings(first.Controls());
    Dialog second;
    second.Store(fresh).LoadSettings();
    EXPECT_EQ(second.settings.rate, 42);
    // The path came from the first run and nobody edited it, so this shows that a save stores such
    // values too. It is compared with the first dialog's path because the folder depends on the
    // environment the test runs in.
    EXPECT_EQ(second.settings.captureFile, first.settings.captureFile);
}

TEST(SettingsStore, UnreadableKeyShowsTheMessageAndKeepsEveryDefault) {
    MemoryRegistry registry;
    // Stored so that there is something to find: if the load went on after the refusal, this path
    // would show up in the members.
    registry.StoreText("SC", "/tmp/capture.bmp");
    registry.refused = {RegistryKey::Access::Read};
    Dialog dialog;
    SettingsStore store = dialog.Store(registry);
    store.LoadSettings();
    // Not even the mode is touched, so the load must give up before it assigns any member.
    EXPECT_EQ(dialog.settings, MainDlgSettings());
    EXPECT_EQ(dialog.messages, std::vector<std::string>{RegistryError});

    dialog.uploadList.SetText("");
    // The list load meets the same refusal but stays silent, so a start with an unreadable key
    // shows one message and not two.
    store.LoadListSettings(dialog.Controls());
    EXPECT_EQ(dialog.messages.size(), 1u) << "the list load reports nothing";
    EXPECT_EQ(dialog.imageDepthList.selection, 7);
    EXPECT_EQ(dialog.animationDepthList.selection, 7);
    EXPECT_EQ(dialog.uploadList.GetText(), "");
}

// In the stored upload list a ? ends each entry, and the load turns it into a line break. What
// follows the last ? has no end mark and is dropped, so "a?b?c" gives the two lines a and b. A
// missing depth selects entry 7, whereas a stored -1 is kept as no selection.
TEST(SettingsStore, ListLoadSelectsDepthsAndSplitsTheUploadList) {
    struct Case {
        const char* what;
        std::function<void(MemoryRegistry&)> store;
        int imageDepth;
        int animationDepth;
        std::string uploadList;
    };
    const Case cases[] = {
        {"nothing stored", [](MemoryRegistry&) {}, 7, 7, ""},
        {"saved positions",
         [](MemoryRegistry& r) {
             r.StoreNumber("ICD", 0);
             r.StoreNumber("ACD", 6);
         },
         0, 6, ""},
        {"-1 leaves no selection, an index outside the list too",
         [](MemoryRegistry& r) {
             r.StoreNumber("ICD", -1);
             r.StoreNumber("ACD", 12);
         },
         -1, -1, ""},
        {"lines in stored order", [](MemoryRegistry& r) { r.StoreText("FL", "/a.gif?/b c.gif?"); },
         7, 7, "/a.gif\r\n/b c.gif\r\n"},
        {"text after the last ? is dropped", [](MemoryRegistry& r) { r.StoreText("FL", "a?b?c"); },
         7, 7, "a\r\nb\r\n"},
        {"empty list", [](MemoryRegistry& r) { r.StoreText("FL", ""); }, 7, 7, ""},
    };
    for (const Case& c : cases) {
        MemoryRegistry registry;
        c.store(registry);
        Dialog dialog;
        dialog.Store(registry).LoadListSettings(dialog.Controls());
        EXPECT_EQ(dialog.imageDepthList.selection, c.imageDepth) << c.what;
        EXPECT_EQ(dialog.animationDepthList.selection, c.animationDepth) << c.what;
        EXPECT_EQ(dialog.uploadList.GetText(), c.uploadList) << c.what;
        EXPECT_TRUE(dialog.messages.empty()) << c.what;
    }
}

// Follows a list from the control to its stored form and back. Empty lines are dropped, but a line
// of blanks is kept. A ? within a line is not escaped, so "x?y" comes back as two lines.
TEST(SettingsStore, UploadListKeepsItsNonEmptyLinesCutTo1023Characters) {
    const std::string longLine(1500, 'p');
    struct Case {
        std::string control;
        std::string stored;
        std::string readBack;
    };
    // The limit counts bytes, and the last character of the longer cases takes two. After 1021
    // bytes it ends exactly at 1023 and stays. After 1022 it would end at 1024, so it is dropped
    // whole and 1022 bytes remain. The run of 0x80 bytes has no character start to go back to. It
    // is cut to 1020, three below the limit, which is the largest number of continuation bytes a
    // UTF-8 character can have.
    const Case cases[] = {
        {"", "", ""},
        {"a\r\n\r\nb", "a?b?", "a\r\nb\r\n"},
        {"a\r\n\r\nb\r\n", "a?b?", "a\r\nb\r\n"},
        {"x?y\r\n", "x?y?", "x\r\ny\r\n"},
        {"  \r\n", "  ?", "  \r\n"},
        {longLine, longLine.substr(0, 1023) + "?", longLine.substr(0, 1023) + "\r\n"},
        // Cut at 1023 bytes, but not inside a character.
        {longLine.substr(0, 1021) + "\xc3\xa9", longLine.substr(0, 1021) + "\xc3\xa9?",
         longLine.substr(0, 1021) + "\xc3\xa9\r\n"},
        {"a\r\n" + longLine.substr(0, 1022) + "\xc3\xa9", "a?" + longLine.substr(0, 1022) + "?",
         "a\r\n" + longLine.substr(0, 1022) + "\r\n"},
        {std::string(1500, '\x80'), std::string(1020, '\x80') + "?",
         std::string(1020, '\x80') + "\r\n"},
    };
    for (const Case& c : cases) {
        MemoryRegistry registry;
        Dialog saving;
        saving.uploadList.SetText(c.control);
        saving.Store(registry).SaveSettings(saving.Controls());
        EXPECT_EQ(registry.Text("FL"), c.stored) << c.control;

        // A second dialog with an empty list, so the text can only have come from the registry.
        Dialog loading;
        loading.Store(registry).LoadListSettings(loading.Controls());
        EXPECT_EQ(loading.uploadList.GetText(), c.readBack) << c.control;
    }
}

// The texts differ from each other, and so do the numbers, so two values exchanged in a save or a
// load show up. The flags can only be mixed.
MainDlgSettings DistinctSettings() {
    MainDlgSettings s;
    s.captureFile = "/tmp/capture.bmp";
    s.imageFile = "/srv/image.gif";
    s.animationFile = "/srv/anim.gif";
    s.imageComment = "ic";
    s.animationComment = "ac";
    s.remoteLocation = "ftp.example.org/dir";
    s.ftpLogin = "login";
    s.ftpPassword = "password";
    s.captureEnabled = 1;
    s.activateBeforeCapture = 0;
    // Any value other than 0 counts as set: 5 is saved as TRUE, reads back as 1 and reaches the
    // export job as 1. A test that compares whole settings after a round trip has to set it to 1
    // first.
    s.beepBeforeCapture = 5;
    s.disconnectAfterTransfer = 1;
    s.autoStart = 0;
    s.uploadViaTempFile = 1;
    s.ftpMode = 1;
    s.captureInterval = 15;
    s.rate = 2;
    s.span = 60;
    s.frameDelay = 300;
    s.skipMinutes = -4;
    s.changedPartOnly = 1;
    s.publishWebPage = 1;
    s.publicAddress = "https://example.org/cam/";
    return s;
}

// The order of writing differs from that of reading: the password, for example, is written before
// AUS but read after FM. Both orders are fixed by a test, each with a list of its own.
TEST(SettingsStore, SaveWritesEveryValueInOrderThroughOneHandle) {
    MemoryRegistry registry;
    Dialog dialog;
    dialog.settings = DistinctSettings();
    dialog.imageDepthList.selection = 3;
    dialog.animationDepthList.selection = -1;
    dialog.uploadList.SetText("/a\r\n/b\r\n");
    dialog.Store(registry).SaveSettings(dialog.Controls());

    std::set<std::string> numbers = {"SCI", "RT", "SP", "PA", "ICD", "ACD", "SF"};
    // TN, WW and WH are written as well although DistinctSettings() does not set them, so only
    // their names, kinds and places are checked here.
    numbers.insert({"WW", "WH"});
    std::vector<std::string> expected = {"1 create write"};
    for (const char* name : {"SC",  "ISC", "SW", "BP",  "SCI", "IF",  "AF",  "IC", "AC", "RM",
                             "LG",  "DC",  "RT", "SP",  "PA",  "ICD", "ACD", "SF", "EG", "AUS",
                             "UST", "FM",  "FL", "CPO", "WP",  "WPA", "TN",  "WW", "WH"}) {
        expected.push_back((numbers.contains(name) ? "1 number " : "1 text ") + std::string(name));
    }
    // Everything goes through one handle that is closed last. The save is whole or absent because
    // of this: a close that fails leaves the old values in place, as a later test shows.
    expected.push_back("1 close");
    EXPECT_EQ(registry.log, expected);
    EXPECT_EQ(registry.values.size(), 29u);

    const std::pair<const char*, const char*> texts[] = {
        {"SC", "/tmp/capture.bmp"},
        {"IF", "/srv/image.gif"},
        {"AF", "/srv/anim.gif"},
        {"IC", "ic"},
        {"AC", "ac"},
        {"RM", "ftp.example.org/dir"},
        {"LG", "login"},
        {"ISC", "TRUE"},
        {"SW", "FALSE"},
        {"BP", "TRUE"},
        {"DC", "TRUE"},
        {"AUS", "FALSE"},
        {"UST", "TRUE"},
        {"FM", "TRUE"},
        {"FL", "/a?/b?"},
        {"CPO", "TRUE"},
        {"WP", "TRUE"},
        {"WPA", "https://example.org/cam/"},
    };
    for (const auto& [name, text] : texts) {
        EXPECT_EQ(registry.Text(name), text) << name;
    }
    const std::pair<const char*, std::int32_t> stored[] = {
        {"SCI", 15}, {"RT", 2}, {"SP", 60}, {"PA", 300}, {"ICD", 3}, {"ACD", -1}, {"SF", -4},
    };
    for (const auto& [name, value] : stored) {
        // Reset for each name, and 0 is not among the expected numbers, so a query that reports
        // success without filling in a value fails the comparison.
        std::int32_t number = 0;
        EXPECT_TRUE(registry.Number(name, number)) << name;
        EXPECT_EQ(number, value) << name;
    }
    // Needed beside the next check, which alone would also pass if scrambling returned the
    // password unchanged.
    EXPECT_NE(registry.Text("EG"), "password");
    EXPECT_EQ(registry.Text("EG"), ScramblePassword("password"));
}

// A key in memory that records, in order, every value read from it, as "text <name>" or
// "number <name>".
class ReadRecordingRegistry : public MemoryRegistry {
public:
    // Wraps the key the memory registry would hand out, so storing and finding values work as
    // usual and only the reads are noted in addition.
    std::unique_ptr<RegistryKey> NewKey() override {
        return std::make_unique<Key>(MemoryRegistry::NewKey(), reads);
    }

    // The keys refer to this list and do not own it, so the order is kept across handles and the
    // registry has to outlive its keys. A test clears it between two loads.
    std::vector<std::string> reads;

private:
    class Key : public RegistryKey {
    public:
        Key(std::unique_ptr<RegistryKey> key, std::vector<std::string>& reads)
            : key(std::move(key)), reads(reads) {}

        bool Create(Access access) override { return key->Create(access); }
        bool QueryText(std::string_view name, char* buffer, std::uint32_t& size) override {
            // Noted before the query runs, so a name with nothing stored under it still counts as
            // read.
            reads.push_back("text " + std::string(name));
            return key->QueryText(name, buffer, size);
        }
        bool QueryNumber(std::string_view name, std::int32_t& value) override {
            reads.push_back("number " + std::string(name));
            return key->QueryNumber(name, value);
        }
        bool SetText(std::string_view name, std::string_view text) override {
            return key->SetText(name, text);
        }
        bool SetNumber(std::string_view name, std::int32_t value) override {
            return key->SetNumber(name, value);
        }
        bool Close() override { return key->Close(); }

    private:
        std::unique_ptr<RegistryKey> key;
        std::vector<std::string>& reads;
    };
};

// The stored names and their order, written out here rather than taken from the settings
// table, so that a change to the table that moves or renames a value shows. The saving's
// order is checked by SaveWritesEveryValueInOrderTextsThroughTheirOwnHandle.
TEST(SettingsStore, LoadReadsEveryValueOnceInItsOrder) {
    ReadRecordingRegistry registry;
    Dialog saving;
    saving.settings = DistinctSettings();
    saving.Store(registry).SaveSettings(saving.Controls());
    // A save must not depend on what is stored already, so it reads nothing. This also means that
    // the list compared below holds the reads of the load alone.
    ASSERT_TRUE(registry.reads.empty());

    Dialog loading;
    SettingsStore store = loading.Store(registry);
    store.LoadSettings();
    // The 26 names here and the three of the list load make up the 29 that a save writes. ICD, ACD
    // and FL are missing because they belong to the controls, not to the settings.
    EXPECT_EQ(registry.reads,
              (std::vector<std::string>{
                  "text SC",   "text ISC",  "text SW",   "text BP",   "number SCI", "text IF",
                  "text AF",   "text IC",   "text AC",   "text RM",   "text LG",    "text DC",
                  "number RT", "number SP", "number PA", "number SF", "text AUS",   "text UST",
                  "text FM",   "text EG",   "text CPO",  "text TN",   "number WW",  "number WH",
                  "text WP",   "text WPA",
              }));
    registry.reads.clear();
    store.LoadListSettings(loading.Controls());
    EXPECT_EQ(registry.reads, (std::vector<std::string>{"number ICD", "number ACD", "text FL"}));
}

TEST(SettingsStore, SavedSettingsReadBackAsTheyWere) {
    MemoryRegistry registry;
    Dialog saving;
    saving.settings = DistinctSettings();
    saving.settings.beepBeforeCapture = 1; // flags come back as 0 or 1
    // Entry 0 is a real choice and must not be taken for a missing value, which would select 7.
    saving.imageDepthList.selection = 0;
    saving.animationDepthList.selection = 5;
    // Ends with a line break because a load puts one after each line. Without it the text read
    // back would differ from the text saved.
    saving.uploadList.SetText("/x\r\n");
    saving.Store(registry).SaveSettings(saving.Controls());

    Dialog loading;
    SettingsStore store = loading.Store(registry);
    store.LoadSettings();
    store.LoadListSettings(loading.Controls());
    EXPECT_EQ(loading.settings, saving.settings);
    EXPECT_EQ(loading.imageDepthList.selection, 0);
    EXPECT_EQ(loading.animationDepthList.selection, 5);
    EXPECT_EQ(loading.uploadList.GetText(), "/x\r\n");
}

// Start's job gets every setting the routine reads: texts and numbers as they are, check
// boxes and the mode as 0 or 1 (no mode checked is passive, as it is saved), the selected
// depths, the dialog's upload list and status log.
TEST(StartChecks, FillExportJobTakesEverySettingTheRoutineReads) {
    Dialog dialog;
    dialog.settings = DistinctSettings();
    // DistinctSettings() leaves this flag at 0. Set to 1 here, it cannot be mistaken for a field
    // of the job that was never filled.
    dialog.settings.activateBeforeCapture = 1;
    dialog.settings.ftpMode = -1;
    dialog.imageDepthList.selection = 3;
    dialog.animationDepthList.selection = -1;
    // An empty line in the middle and no line break at the end: the job keeps both lines and the
    // gap as they stand, whereas a save would drop the empty one.
    dialog.uploadList.SetText("/srv/a.gif\r\n\r\n/srv/b.gif");
    MemoryTextControl statusLog;
    ExportJob job;
    FillExportJob(job, dialog.settings, dialog.Controls(), statusLog, 77);

    EXPECT_EQ(job.captureFile, "/tmp/capture.bmp");
    EXPECT_EQ(job.imageFile, "/srv/image.gif");
    EXPECT_EQ(job.animationFile, "/srv/anim.gif");
    EXPECT_EQ(job.imageComment, "ic");
    EXPECT_EQ(job.animationComment, "ac");
    EXPECT_EQ(job.remoteLocation, "ftp.example.org/dir");
    EXPECT_EQ(job.ftpLogin, "login");
    EXPECT_EQ(job.ftpPassword, "password");
    EXPECT_EQ(job.publicAddress, "https://example.org/cam/");
    struct Field {
        const char* name;
        std::int32_t value;
        std::int32_t expected;
    };
    const Field fields[] = {
        {"rate", job.rate, 2},
        {"span", job.span, 60},
        {"frameDelay", job.frameDelay, 300},
        {"skipMinutes", job.skipMinutes, -4},
        {"captureInterval", job.captureInterval, 15},
        {"imageDepth", job.imageDepth, 3},
        {"animationDepth", job.animationDepth, -1},
        {"captureEnabled", job.captureEnabled, 1},
        {"activateBeforeCapture", job.activateBeforeCapture, 1},
        {"beepBeforeCapture", job.beepBeforeCapture, 1},
        {"disconnectAfterTransfer", job.disconnectAfterTransfer, 1},
        {"uploadViaTempFile", job.uploadViaTempFile, 1},
        {"passiveMode", job.passiveMode, 1},
        {"changedPartOnly", job.changedPartOnly, 1},
        {"publishWebPage", job.publishWebPage, 1},
    };
    for (const Field& field : fields) {
        EXPECT_EQ(field.value, field.expected) << field.name;
    }
    // The list is read once, here: its lines as they stood, empty ones included.
    EXPECT_EQ(job.uploadList, (std::vector<std::string>{"/srv/a.gif", "", "/srv/b.gif"}));
    // The job holds the address of the control itself, so the control must live as long as the job
    // is used.
    EXPECT_EQ(job.statusLog, &statusLog);
    EXPECT_EQ(job.targetWindow, 77u);
    // Filling the job also puts it into its starting state. The state is read with load() because
    // the routine's thread shares it with the thread that starts and stops it.
    EXPECT_EQ(job.routineState.load(), RoutineStarting);

    // The same job is filled a second time. Both fields were 1 after the first fill, so this shows
    // that a fill also writes zeros and does not merely set what is switched on.
    dialog.settings.ftpMode = 0;
    dialog.settings.beepBeforeCapture = 0;
    FillExportJob(job, dialog.settings, dialog.Controls(), statusLog, 0);
    EXPECT_EQ(job.passiveMode, 0);
    EXPECT_EQ(job.beepBeforeCapture, 0);
}

// A mode of -1 means that neither button is checked. Only 0 is saved as active mode, so -1 becomes
// TRUE and loads as 1.
TEST(SettingsStore, NoRadioButtonCheckedIsSavedAsPassiveMode) {
    MemoryRegistry registry;
    Dialog dialog;
    dialog.settings.ftpMode = -1;
    dialog.Store(registry).SaveSettings(dialog.Controls());
    EXPECT_EQ(registry.Text("FM"), "TRUE");
}

// The dialog is filled with values on purpose: with the opening refused, the save must stop before
// the first of them.
TEST(SettingsStore, UnwritableKeyShowsTheMessageAndWritesNothing) {
    MemoryRegistry registry;
    registry.refused = {RegistryKey::Access::Write};
    Dialog dialog;
    dialog.settings = DistinctSettings();
    dialog.Store(registry).SaveSettings(dialog.Controls());
    EXPECT_EQ(dialog.messages, std::vector<std::string>{RegistryError});
    EXPECT_TRUE(registry.values.empty());
}

// The first case fails in the middle, as RM is the tenth value written and nine were accepted
// before it. The second fails at the close, after all values were accepted. In both, the registry
// must still hold just the old path. The message takes over the text of the failed close, which
// already contains the place and the reason, and ends it with a full stop.
TEST(SettingsStore, SaveThatCannotStoreAValueOrTheKeyStoresNothingAndSaysWhereAndWhy) {
    struct Case {
        std::set<std::string> unwritable;
        std::string closeFailure;
        std::string message;
    };
    const Case cases[] = {
        {{"RM"}, "", "The settings could not be saved to memory: RM cannot be written."},
        {{},
         "/home/anna/.config/Vellicor/Vellicor.conf: No space left on device",
         "The settings could not be saved to /home/anna/.config/Vellicor/Vellicor.conf: No "
         "space left on device."},
    };
    for (const Case& c : cases) {
        MemoryRegistry registry;
        registry.StoreText("SC", "/old/capture.bmp");
        registry.unwritable = c.unwritable;
        registry.closeFailure = c.closeFailure;
        Dialog dialog;
        dialog.settings = DistinctSettings();
        // The result matters beside the message, since a caller can tell from it that the old
        // settings are still the stored ones.
        EXPECT_FALSE(dialog.Store(registry).SaveSettings(dialog.Controls()));
        EXPECT_EQ(dialog.messages, std::vector<std::string>{c.message});
        EXPECT_EQ(registry.values.size(), 1u) << "the old settings stay whole";
        EXPECT_EQ(registry.Text("SC"), "/old/capture.bmp");
    }
}

// Gives printable ASCII only, from '!' (33) to '~' (126). Steps of 7 modulo 94 do not repeat
// within 94 characters, so each position differs and a shifted or swapped character is noticed. It
// begins '!', '(' and '/' for 33, 40 and 47, and at position 14 wraps round to 33 + 98 % 94 = 37,
// '%'.
std::string PasswordOfLength(std::size_t length) {
    std::string password;
    for (std::size_t i = 0; i < length; ++i) {
        password += static_cast<char>('!' + (i * 7) % 94);
    }
    return password;
}

// Saves `password` and loads it back through a second store.
std::string SavedAndLoaded(const std::string& password, std::string* stored = nullptr) {
    MemoryRegistry registry;
    Dialog saving;
    saving.settings.ftpPassword = password;
    saving.Store(registry).SaveSettings(saving.Controls());
    // Taken from the raw bytes, terminating zero included, so that the caller can see a zero byte
    // within the text as well.
    if (stored) {
        *stored = registry.values["EG"];
    }
    Dialog loading;
    loading.Store(registry).LoadSettings();
    return loading.settings.ftpPassword;
}

// Scrambling keeps the length, the empty password included. The round trip is checked both for the
// two functions alone and through a save and a load.
TEST(SettingsStore, EveryPasswordUpTo25CharactersReadsBack) {
    for (std::size_t length = 0; length <= 25; ++length) {
        const std::string password = PasswordOfLength(length);
        const std::string scrambled = ScramblePassword(password);
        EXPECT_EQ(scrambled.size(), length);
        EXPECT_EQ(UnscramblePassword(scrambled), password);
        EXPECT_EQ(SavedAndLoaded(password), password) << length;
    }
}

TEST(SettingsStore, PasswordWhoseScrambledFormHoldsAZeroByteIsStoredWhole) {
    // The character that scrambles to zero at position 10 depends on the build's key.
    std::string password = PasswordOfLength(25);
    // At a given position scrambling maps the 256 byte values one to one, so a single value gives
    // zero there. The search leaves out 0 itself, which is no character of a password, and the
    // assertion below stops the test if that was the one.
    for (int c = 1; c < 256; ++c) {
        password[10] = static_cast<char>(c);
        if (ScramblePassword(password)[10] == '\0') {
            break;
        }
    }
    ASSERT_EQ(ScramblePassword(password)[10], '\0');
    std::string stored;
    // Other texts end at their first zero byte when loaded, but the password must not: 14
    // characters follow position 10 and would be lost.
    EXPECT_EQ(SavedAndLoaded(password, &stored), password);
    EXPECT_EQ(stored.size(), 26u) << "25 characters and the terminating zero";
}

TEST(SettingsStore, ScramblerShiftsAndMasksEachCharacterWithItsKeyCharacter) {
    // A password stored by another build with the same key must read back, so the stored
    // form is fixed: ((p + 2i - k / 20) mod 256) xor k for key character k at position i.
    const std::string password = "\x01Az~\x80\xff" + PasswordOfLength(19);
    // Worked out here step by step instead of being taken from the function under test, so a
    // change of the formula fails even if scrambling and unscrambling still fit together.
    std::string expected;
    for (std::size_t i = 0; i < password.size(); ++i) {
        // The key character is read as signed whatever the platform's char is, because the
        // division depends on it. A byte of 200 is -56 here and gives -2 after division by 20,
        // where an unsigned 200 would give 10.
        const int k = static_cast<signed char>(ScramblerKey[i]);
        // The sum can be negative, and the mask brings it into 0 to 255. With p = 1 at position 0
        // and k = 100 it is 1 + 0 - 5 = -4, which becomes 252.
        const int shifted = (static_cast<unsigned char>(password[i]) + 2 * int(i) - k / 20) & 255;
        expected += static_cast<char>(shifted ^ k);
    }
    EXPECT_EQ(ScramblePassword(password), expected);
}

// A dialog whose account is "user@ftp.example.org/pub".
Dialog AccountDialog(const std::string& password = {}) {
    Dialog dialog;
    dialog.settings.ftpLogin = "user";
    dialog.settings.remoteLocation = "ftp.example.org/pub";
    dialog.settings.ftpPassword = password;
    return dialog;
}

// The name a password is filed under: login, @ and remote location. It has to match the values set
// in AccountDialog().
const char* const Account = "user@ftp.example.org/pub";

// The store is gone when the member is read, so this returns only a password that arrived during
// the load itself, not one answered later.
std::string Loaded(MemoryRegistry& registry, SecretStore& secrets) {
    Dialog loading;
    loading.Store(registry, &secrets).LoadSettings();
    return loading.settings.ftpPassword;
}

TEST(SettingsStore, PasswordGoesToTheSecretStoreWithTheEmptyTextStored) {
    MemoryRegistry registry;
    MemorySecretStore secrets;
    Dialog saving = AccountDialog("s3cret");
    saving.Store(registry, &secrets).SaveSettings(saving.Controls());
    // An empty text, not the password, is what the key holds once the secret store has taken it. A
    // load that finds it empty asks the secret store.
    EXPECT_EQ(registry.Text("EG"), "");
    EXPECT_EQ(secrets.secrets, (std::map<std::string, std::string>{{Account, "s3cret"}}));
    EXPECT_EQ(Loaded(registry, secrets), "s3cret");
}

TEST(SettingsStore, WithoutAnAnsweringSecretStoreThePasswordIsStoredScrambledAsBefore) {
    MemoryRegistry registry;
    MemorySecretStore secrets;
    secrets.available = false;
    Dialog saving = AccountDialog("s3cret");
    saving.Store(registry, &secrets).SaveSettings(saving.Controls());
    MemoryRegistry withoutSecretStore;
    saving.Store(withoutSecretStore).SaveSettings(saving.Controls());
    // Compares the whole key with one written without a secret store, so a store that does not
    // answer must leave no difference anywhere in the settings.
    EXPECT_EQ(registry.values, withoutSecretStore.values);
    EXPECT_EQ(registry.Text("EG"), ScramblePassword("s3cret"));
    EXPECT_EQ(Loaded(registry, secrets), "s3cret");
    EXPECT_EQ(secrets.log, (std::vector<std::string>{std::string("write ") + Account}))
        << "a password stored here is read without asking the secret store";
}

// The load only reads the old form. It is the next save that hands the password to the secret
// store and empties EG, so settings that are never saved again stay as they were.
TEST(SettingsStore, ScrambledPasswordOfOlderSettingsIsReadAndMovesToTheSecretStore) {
    MemoryRegistry registry;
    registry.StoreText("LG", "user");
    registry.StoreText("RM", "ftp.example.org/pub");
    registry.StoreText("EG", ScramblePassword("old pass"));
    MemorySecretStore secrets;
    Dialog dialog;
    SettingsStore store = dialog.Store(registry, &secrets);
    store.LoadSettings();
    EXPECT_EQ(dialog.settings.ftpPassword, "old pass");
    store.SaveSettings(dialog.Controls());
    EXPECT_EQ(registry.Text("EG"), "");
    EXPECT_EQ(secrets.secrets, (std::map<std::string, std::string>{{Account, "old pass"}}));
}

TEST(SettingsStore, PasswordIsOnlyHandedOutForTheAccountItWasSavedWith) {
    MemoryRegistry registry;
    MemorySecretStore secrets;
    Dialog saving = AccountDialog("s3cret");
    saving.Store(registry, &secrets).SaveSettings(saving.Controls());
    // The file edited to send the login elsewhere.
    registry.StoreText("RM", "ftp.elsewhere.example/pub");
    // The account name is built from the login and location found in the key, so the changed
    // location asks for an account that has no password. The last log entry shows that the old
    // account was not tried instead.
    EXPECT_EQ(Loaded(registry, secrets), "");
    EXPECT_EQ(secrets.log.back(), "read user@ftp.elsewhere.example/pub");
}

// One store does both the load and the second save, because it has to remember which account the
// password was loaded for. If the login or location changes, the entry under the old name is
// removed and the password is written under the new one. If the password is cleared, the old entry
// goes and no new one is written.
TEST(SettingsStore, SecretStoreFollowsTheAccountAndForgetsAClearedPassword) {
    struct Case {
        const char* what;
        std::function<void(MainDlgSettings&)> edit;
        std::map<std::string, std::string> kept;
    };
    const Case cases[] = {
        {"unchanged", [](MainDlgSettings&) {}, {{Account, "s3cret"}}},
        {"new password", [](MainDlgSettings& s) { s.ftpPassword = "n3w"; }, {{Account, "n3w"}}},
        {"password cleared", [](MainDlgSettings& s) { s.ftpPassword.clear(); }, {}},
        {"other login",
         [](MainDlgSettings& s) { s.ftpLogin = "other"; },
         {{"other@ftp.example.org/pub", "s3cret"}}},
        {"other location and cleared password",
         [](MainDlgSettings& s) {
             s.remoteLocation = "ftp.example.org";
             s.ftpPassword.clear();
         },
         {}},
    };
    for (const Case& c : cases) {
        MemoryRegistry registry;
        MemorySecretStore secrets;
        Dialog saving = AccountDialog("s3cret");
        saving.Store(registry, &secrets).SaveSettings(saving.Controls());
        Dialog dialog;
        SettingsStore store = dialog.Store(registry, &secrets);
        store.LoadSettings();
        c.edit(dialog.settings);
        store.SaveSettings(dialog.Controls());
        EXPECT_EQ(secrets.secrets, c.kept) << c.what;
        EXPECT_EQ(registry.Text("EG"), "") << c.what;
    }
}

TEST(SettingsStore, PasswordTheSecretStoreDidNotHandOutIsNotForgotten) {
    MemoryRegistry registry;
    MemorySecretStore secrets;
    Dialog saving = AccountDialog("s3cret");
    saving.Store(registry, &secrets).SaveSettings(saving.Controls());

    // Loaded while the store does not answer: the dialog shows no password, and saving
    // that empty password must not delete the one kept.
    secrets.available = false;
    Dialog dialog;
    // Kept for the whole test: an empty member can mean a cleared password or one that never
    // arrived, and only the store that did the load can tell them apart.
    SettingsStore store = dialog.Store(registry, &secrets);
    store.LoadSettings();
    EXPECT_EQ(dialog.settings.ftpPassword, "");
    secrets.available = true;
    secrets.log.clear();
    store.SaveSettings(dialog.Controls());
    // The secret store answers again by now, so the empty log shows that the save chose not to
    // write or delete, not that an attempt failed.
    EXPECT_TRUE(secrets.log.empty());
    EXPECT_EQ(registry.Text("EG"), "");
    EXPECT_EQ(Loaded(registry, secrets), "s3cret");

    // A password typed in the meantime replaces it.
    dialog.settings.ftpPassword = "typed";
    store.SaveSettings(dialog.Controls());
    EXPECT_EQ(Loaded(registry, secrets), "typed");
}

// The key must be opened before the secret store is touched. The other way round, a save that
// fails could still replace or remove the password kept for the settings that remain stored.
TEST(SettingsStore, UnwritableKeyLeavesTheSecretStoreAlone) {
    MemoryRegistry registry;
    registry.refused = {RegistryKey::Access::Write};
    MemorySecretStore secrets;
    Dialog saving = AccountDialog("s3cret");
    saving.Store(registry, &secrets).SaveSettings(saving.Controls());
    EXPECT_TRUE(secrets.log.empty());
    EXPECT_EQ(saving.messages, std::vector<std::string>{RegistryError});
}

// A secret store whose reads are answered later, when the test says so.
class LaterSecretStore : public MemorySecretStore {
public:
    // Returns without calling `done`, so a load ends while its password is still outstanding, and
    // the test can save or drop the store before the answer.
    void ReadSecretInBackground(const std::string& account, ReadDone done) override {
        log.push_back("read later " + account);
        pending.push_back(std::move(done));
    }
    // Answers the first read still waiting with what the store holds now.
    void Answer() {
        // At least one read must be waiting. It is taken out of the list before the callback runs,
        // so a callback that asked for another read would not disturb the list.
        ReadDone done = std::move(pending.front());
        pending.erase(pending.begin());
        std::string secret;
        // Looks up the account of AccountDialog() whatever account the waiting read was for, so it
        // suits only tests that load that account.
        const Result result = ReadSecret(Account, secret);
        done(result, secret);
    }

    std::vector<ReadDone> pending;
};

struct LaterCase {
    MemoryRegistry registry;
    LaterSecretStore secrets;

    // Leaves a saved account with its password in the secret store and automatic start not
    // switched on, so that loads read in the background. The log is cleared so that a test sees
    // only its own calls.
    LaterCase() {
        Dialog saving = AccountDialog("s3cret");
        saving.Store(registry, &secrets).SaveSettings(saving.Controls());
        secrets.log.clear();
    }
};

TEST(SettingsStore, PasswordReadInTheBackgroundArrivesInTheMemberLater) {
    LaterCase c;
    Dialog loading;
    SettingsStore store = loading.Store(c.registry, &c.secrets);
    store.LoadSettings();
    EXPECT_EQ(loading.settings.ftpPassword, "");
    // Stops the test if no read is waiting, as Answer() takes the first one without looking.
    ASSERT_EQ(c.secrets.pending.size(), 1u);
    c.secrets.Answer();
    EXPECT_EQ(loading.settings.ftpPassword, "s3cret");

    // Held from then on: a new account takes it along.
    loading.settings.ftpLogin = "other";
    c.secrets.log.clear();
    store.SaveSettings(loading.Controls());
    // The late answer counts like one given during the load: the store now knows which account the
    // password belongs to, so a changed login moves the entry and leaves none under the old name.
    EXPECT_EQ(c.secrets.secrets,
              (std::map<std::string, std::string>{{"other@ftp.example.org/pub", "s3cret"}}));
}

TEST(SettingsStore, SaveBeforeTheBackgroundAnswerKeepsTheSecretOrTheTypedPassword) {
    {
        // Nothing typed: the secret stays, and the late answer still fills the member.
        LaterCase c;
        Dialog loading;
        SettingsStore store = loading.Store(c.registry, &c.secrets);
        store.LoadSettings();
        store.SaveSettings(loading.Controls());
        // The member is still empty because the answer is outstanding, and the save must not take
        // that for a cleared password.
        EXPECT_EQ(c.secrets.secrets.count(Account), 1u);
        EXPECT_EQ(c.registry.Text("EG"), "");
        c.secrets.Answer();
        EXPECT_EQ(loading.settings.ftpPassword, "s3cret");
    }
    {
        // Typed and saved: the answer that comes after is out of date.
        LaterCase c;
        Dialog loading;
        SettingsStore store = loading.Store(c.registry, &c.secrets);
        store.LoadSettings();
        // A typed password does not wait for the answer: the save writes it under the account at
        // once, in place of the one kept there.
        loading.settings.ftpPassword = "typed";
        store.SaveSettings(loading.Controls());
        c.secrets.Answer();
        EXPECT_EQ(loading.settings.ftpPassword, "typed");
        EXPECT_EQ(c.secrets.secrets.at(Account), "typed");
    }
}

// The store is a temporary that ends with the load, while its callback is still waiting in the
// secret store. Answering must then reach neither the store nor the dialog's member. The dialog
// itself is still alive, so the member can be checked.
TEST(SettingsStore, AnswerAfterTheStoreHasGoneIsDropped) {
    LaterCase c;
    Dialog loading;
    loading.Store(c.registry, &c.secrets).LoadSettings();
    c.secrets.Answer();
    EXPECT_EQ(loading.settings.ftpPassword, "");
}

// With automatic start stored as on, the load reads the password directly and has it when it
// returns. The helper can see it only because of that, since its store is gone before any later
// answer could arrive.
TEST(SettingsStore, AutomaticStartReadsThePasswordBeforeTheDialogShows) {
    LaterCase c;
    Dialog saving = AccountDialog("s3cret");
    saving.settings.autoStart = 1;
    saving.Store(c.registry, &c.secrets).SaveSettings(saving.Controls());
    c.secrets.log.clear();
    EXPECT_EQ(Loaded(c.registry, c.secrets), "s3cret");
    EXPECT_TRUE(c.secrets.pending.empty());
    // One direct read and no "read later" entry: the password is asked for once, not both ways.
    EXPECT_EQ(c.secrets.log, (std::vector<std::string>{std::string("read ") + Account}));
}

} // namespace
