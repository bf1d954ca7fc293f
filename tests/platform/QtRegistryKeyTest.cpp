/*
 * Checks the settings key kept in a Qt settings file, mostly through SettingsStore: a dialog's
 * values are saved, then loaded into a fresh dialog and compared. The fixture points
 * XDG_CONFIG_HOME at a temporary folder, and the key finds its file through that variable, so the
 * user's own settings stay out of it. A second program, run by Probe, loads or saves the same file
 * to show that the values pass between processes. Further cases prepare a file by hand, fill a
 * disk or leave a lock behind, and check the messages and what remains on disk.
 */
#include "QtRegistryKey.h"

#include "PasswordScrambling.h"
#include "SettingsDump.h"
#include "SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <vector>

namespace {

class QtRegistryKeyTest : public ::testing::Test {
protected:
    // The variable must be set before a test asks for the path, which is worked out anew from the
    // environment at each call.
    void SetUp() override {
        ASSERT_TRUE(configHome.isValid());
        savedConfigHome = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", configHome.path().toUtf8());
    }
    // A variable that was unset comes back as an empty one, which leads to the same default
    // folder.
    void TearDown() override { qputenv("XDG_CONFIG_HOME", savedConfigHome); }

    QString FilePath() const { return QtRegistryKeyFactory::SettingsFilePath(); }

    // The marker makes a file that cannot be opened differ from an empty one in a comparison.
    QByteArray FileText() const {
        QFile file(FilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }

    // Makes the folder first, since a test may write the file before any save has created it. The
    // text is on disk once the QFile goes out of scope at the end.
    void WriteFile(const QByteArray& text) const {
        QDir().mkpath(configHome.path() + "/Vellicor");
        QFile file(FilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    // Each call makes a new store that works on the given dialog's settings, so a later load
    // depends on what the save left in the file. Messages from these stores gather in one list, in
    // order, until a test clears it.
    SettingsStore Store(SettingsDialog& dialog) {
        return SettingsStore(registry, dialog.settings,
                             [this](const std::string& text) { messages.push_back(text); });
    }

    void Save(SettingsDialog& dialog) { Store(dialog).SaveSettings(dialog.Controls()); }

    void Load(SettingsDialog& dialog) {
        SettingsStore store = Store(dialog);
        store.LoadSettings();
        store.LoadListSettings(dialog.Controls());
    }

    // Runs the probe on this test's settings file; returns its output. Qt's warnings on
    // stderr are allowed only where a test says so.
    QByteArray Probe(const QString& mode, bool warningsAllowed = false) const {
        QProcess probe;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The child's environment starts as a copy of this process's, so variables a test has set,
        // such as ASAN_OPTIONS, reach it as well.
        environment.insert("XDG_CONFIG_HOME", configHome.path());
        // Qt warns on stderr when this variable is missing or its folder is open to others; a
        // private temporary folder keeps stderr empty for the check below.
        environment.insert("XDG_RUNTIME_DIR", runtimeDir.path());
        probe.setProcessEnvironment(environment);
        probe.start(VELLICOR_SETTINGS_PROBE, {mode});
        probe.waitForFinished(60000);
        EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(probe.exitCode(), 0);
        if (!warningsAllowed) {
            EXPECT_EQ(probe.readAllStandardError(), "");
        }
        return probe.readAllStandardOutput();
    }

    QTemporaryDir configHome;
    QTemporaryDir runtimeDir;
    QByteArray savedConfigHome;
    QtRegistryKeyFactory registry;
    std::vector<std::string> messages;
};

TEST_F(QtRegistryKeyTest, SettingsFileLivesInTheUsersConfigFolder) {
    const QByteArray home = qgetenv("HOME");
    struct Case {
        QByteArray configHome;
        QString file;
    };
    // An empty or relative value counts as not set, and the path falls back to .config in the home
    // folder.
    const Case cases[] = {
        {"/tmp/config", "/tmp/config/Vellicor/Vellicor.conf"},
        {"", QDir::homePath() + "/.config/Vellicor/Vellicor.conf"},
        {"relative/config", QDir::homePath() + "/.config/Vellicor/Vellicor.conf"},
    };
    for (const Case& c : cases) {
        qputenv("XDG_CONFIG_HOME", c.configHome);
        EXPECT_EQ(QtRegistryKeyFactory::SettingsFilePath(), c.file) << c.configHome.constData();
    }
    // Unset and empty are different states of the variable, so the unset one is checked
    // separately.
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(QtRegistryKeyFactory::SettingsFilePath(),
              QDir::homePath() + "/.config/Vellicor/Vellicor.conf");
    EXPECT_EQ(qgetenv("HOME"), home);
}

TEST_F(QtRegistryKeyTest, FirstLoadCreatesNoFileAndTheFirstSaveMakesItTheUsersOwn) {
    SettingsDialog dialog;
    Load(dialog);
    EXPECT_FALSE(QFile::exists(FilePath()));
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(dialog.settings, SettingsStore::FirstRunSettings());
    EXPECT_EQ(dialog.imageDepthList.selection, 7);
    EXPECT_EQ(dialog.uploadList.GetText(), "");

    Save(dialog);
    // Qt reports the owner's rights a second time as those of the current user. Equality therefore
    // means mode 0600, with nothing for group or others.
    EXPECT_EQ(QFile::permissions(FilePath()), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ReadUser | QFileDevice::WriteUser);
}

TEST_F(QtRegistryKeyTest, SavedFileHoldsTheNamedValuesAsTextsAndIntegers) {
    SettingsDialog dialog;
    FillDistinct(dialog);
    Save(dialog);
    const QByteArray text = FileText();
    // The line break in front ties a name to the start of its line, so that a longer name ending
    // in the same letters cannot match.
    for (const char* line :
         {"[General]\n", "\nSCI=15\n", "\nRT=-2\n", "\nPA=65535\n", "\nICD=2\n", "\nACD=-1\n",
          "\nISC=TRUE\n", "\nBP=FALSE\n", "\nFM=TRUE\n", "\nIF=/srv/www/screen.gif\n",
          "\nFL=/srv/a.gif?/srv/b c.gif?\n", "\nRM=ftp.example.org/pub/screens\n"}) {
        EXPECT_TRUE(text.contains(line)) << line << " in\n" << text.constData();
    }
    EXPECT_FALSE(text.contains("word")) << "the password is stored scrambled";
    EXPECT_EQ(QFile::permissions(FilePath()) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0)
        << "the rewritten file stays the user's own";
    EXPECT_TRUE(messages.empty());
}

TEST_F(QtRegistryKeyTest, SecondStoreReadsBackWhatWasSaved) {
    SettingsDialog saved;
    FillDistinct(saved);
    Save(saved);
    // A fresh dialog starts from defaults, so a value that was not stored shows up as a difference
    // in the dump.
    SettingsDialog loaded;
    Load(loaded);
    EXPECT_EQ(Dump(loaded), Dump(saved));
    EXPECT_TRUE(messages.empty());
}

TEST_F(QtRegistryKeyTest, EveryPasswordUpTo25CharactersReadsBackFromTheFile) {
    std::vector<std::string> passwords;
    for (std::size_t length = 0; length <= 25; ++length) {
        std::string password;
        for (std::size_t i = 0; i < length; ++i) {
            // Steps of 11 through the 95 printable characters, from space to tilde, do not repeat
            // within 25 places. The tenth character, for example, is 99 % 95 = 4 places after the
            // space, a dollar sign.
            password += static_cast<char>(' ' + (i * 11) % 95);
        }
        passwords.push_back(password);
    }
    // One whose scrambled form holds a zero byte, one of bytes that are no UTF-8.
    std::string zero(25, 'z');
    // Tries other values for the fourth character until its scrambled form is zero. The assertion
    // below fails if none does, as the case would then prove nothing.
    for (int c = 1; c < 256 && ScramblePassword(zero)[3] != '\0'; ++c) {
        zero[3] = static_cast<char>(c);
    }
    ASSERT_EQ(ScramblePassword(zero)[3], '\0');
    passwords.push_back(zero);
    passwords.push_back("\xff\xfe\x80\xc3");

    for (const std::string& password : passwords) {
        SettingsDialog saved;
        saved.settings.ftpPassword = password;
        Save(saved);
        SettingsDialog loaded;
        Load(loaded);
        // Compared as hex, so that a difference in unprintable bytes can be read in the failure
        // message.
        EXPECT_EQ(Hex(loaded.settings.ftpPassword), Hex(password));
    }
}

TEST_F(QtRegistryKeyTest, TextsReadBackByteForByte) {
    // The text with a zero byte needs its length of 11 given, or it would end after "zero".
    // Literals are split where a hex escape would otherwise take in the next character as a digit.
    const std::string texts[] = {
        "plain",
        "p\xc3\xa4sswort",
        "a character cut at the end \xc3",
        "\xe2\x82",
        "\xed\xa0\x80 a surrogate",
        "\xff\xfe\x80",
        std::string("zero\0inside", 11),
        // What the file's syntax gives a meaning: separators, outer spaces, quotes,
        // escapes, a leading "@", a control character before hex digits.
        " spaces outside ",
        "a;b,c=d",
        "quote \" and back\\slash",
        "@Variant(not one)",
        "\x01"
        "abc",
        "tab\tline\nend\r",
        "\x7f\x1b"
        "9",
        "\xff\x01"
        "f,",
    };
    for (const std::string& text : texts) {
        const std::unique_ptr<RegistryKey> writer = registry.NewKey();
        ASSERT_TRUE(writer->Create(RegistryKey::Access::Write));
        ASSERT_TRUE(writer->SetText("T", text));
        writer->Close();
        const std::unique_ptr<RegistryKey> reader = registry.NewKey();
        ASSERT_TRUE(reader->Create(RegistryKey::Access::Read));
        // Filled with x, so that a terminating zero can only come from QueryText.
        std::vector<char> buffer(64, 'x');
        // Goes in as the room in the buffer and comes back as the bytes used, terminating zero
        // included: "plain" gives 6.
        std::uint32_t size = static_cast<std::uint32_t>(buffer.size());
        ASSERT_TRUE(reader->QueryText("T", buffer.data(), size));
        EXPECT_EQ(Hex(std::string(buffer.data(), size)), Hex(text + '\0'));
    }
}

// A settings file edited by hand may hold values this program does not know; a save keeps
// them as they read.
TEST_F(QtRegistryKeyTest, SaveKeepsTheValuesOfOtherNames) {
    // To Qt the unquoted comma makes ZZ a list of two. SC is a name the program does know, so the
    // save must replace it while the others stay.
    WriteFile("[General]\nZZ=kept, a list\nSC=/old.bmp\n\n[Other]\nname%20with%20space=1\n");
    SettingsDialog dialog;
    FillDistinct(dialog);
    Save(dialog);
    EXPECT_TRUE(messages.empty());
    // Read with plain QSettings, so the check does not rest on the class under test.
    QSettings file(FilePath(), QSettings::IniFormat);
    EXPECT_EQ(file.value("ZZ").toStringList(), (QStringList{"kept", "a list"}));
    EXPECT_EQ(file.value("Other/name with space").toString(), "1");
    EXPECT_EQ(file.value("SC").toString().toStdString(), dialog.settings.captureFile);
}

TEST_F(QtRegistryKeyTest, UploadListOf700PathsIsSavedAndLoadedWhole) {
    SettingsDialog saved;
    std::string list;
    for (int line = 0; line < 700; ++line) {
        // The 700 lines come to 42590 bytes, over twice the 20000 at which a value such as SC is
        // ignored as too long.
        list += "/home/anna/public_html/gallery/2027/january/screens-" + std::to_string(line) +
                ".gif\r\n";
    }
    ASSERT_GT(list.size(), 40000u);
    saved.uploadList.SetText(list);
    Save(saved);
    SettingsDialog loaded;
    Load(loaded);
    EXPECT_EQ(loaded.uploadList.GetText(), list);
    EXPECT_TRUE(messages.empty());
}

// A file larger than any this program writes is neither read (it would be held whole several
// times over) nor replaced by a save.
TEST_F(QtRegistryKeyTest, SettingsFileOver1Point5MiBIsRefusedAndLeftUntouched) {
    // SC is a valid value and comes first in the file, but it must not be loaded either: the file
    // is refused as a whole.
    WriteFile("[General]\nSC=/kept.bmp\nIC=" + QByteArray(2 * 1024 * 1024, 'x') + "\n");
    const QByteArray before = FileText();
    struct stat old {};
    ASSERT_EQ(stat(FilePath().toLocal8Bit().constData(), &old), 0);
    const std::string reason =
        FilePath().toStdString() +
        ": it is larger than 1.5 MiB, more than any settings this program writes, and is left "
        "as it is.";

    SettingsDialog dialog;
    Load(dialog);
    MainDlgSettings defaults;
    // With the file refused, ftpMode comes out as -1; a file that is read but does not name it
    // gives 0.
    defaults.ftpMode = -1;
    EXPECT_EQ(dialog.settings, defaults);
    EXPECT_EQ(dialog.uploadList.GetText(), "");
    FillDistinct(dialog);
    Save(dialog);
    // The load reads settings and lists in two steps but reports the refusal once; the save adds
    // its own message.
    EXPECT_EQ(messages, (std::vector<std::string>{"The settings could not be read from " + reason,
                                                  "The settings could not be saved to " + reason}));
    struct stat after {};
    ASSERT_EQ(stat(FilePath().toLocal8Bit().constData(), &after), 0);
    // A save puts a new file in place of the old one, so an unchanged inode shows that no
    // replacement took place, not even by equal bytes.
    EXPECT_EQ(after.st_ino, old.st_ino);
    EXPECT_TRUE(FileText() == before);
}

// A disk that fills up between two saves: the second fails with the file and the reason, the
// first stays whole and nothing is left beside it; with room made the save goes through.
TEST_F(QtRegistryKeyTest, SaveOnAFullDiskFailsSayingSoAndKeepsTheFileItReplaces) {
    QTemporaryDir mountPoint;
    ASSERT_TRUE(mountPoint.isValid());
    if (mount("tmpfs", mountPoint.path().toLocal8Bit().constData(), "tmpfs", MS_NOSUID | MS_NODEV,
              "size=1m,mode=0700") != 0) {
        GTEST_SKIP() << "mounting a small file system needs root";
    }
    // Declared after the temporary folder and so destroyed before it: the file system is detached
    // first, then the folder under it can be removed. This also holds when an assertion leaves the
    // test early.
    struct Unmount {
        QString path;
        ~Unmount() { umount2(path.toLocal8Bit().constData(), MNT_DETACH); }
    } unmount{mountPoint.path()};
    qputenv("XDG_CONFIG_HOME", mountPoint.path().toUtf8());

    SettingsDialog first;
    Save(first);
    const QByteArray saved = FileText();
    const QString filler = mountPoint.path() + "/filler";
    {
        QFile fill(filler);
        // Without buffering, each write goes to the file system at once and the loops below see
        // the first one that fails.
        ASSERT_TRUE(fill.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'f');
        // Whole blocks fill most of the space and single bytes the rest, so that no room is left
        // for even a small settings file.
        while (fill.write(block) == block.size()) {
        }
        while (fill.write("f", 1) == 1) {
        }
    }
    SettingsDialog second;
    FillDistinct(second);
    EXPECT_FALSE(Store(second).SaveSettings(second.Controls()));
    EXPECT_EQ(messages,
              (std::vector<std::string>{"The settings could not be saved to " +
                                        FilePath().toStdString() + ": No space left on device."}));
    EXPECT_TRUE(FileText() == saved);
    // Hidden files are listed too, so a temporary file or lock left by the failed save would show.
    EXPECT_EQ(QDir(mountPoint.path() + "/Vellicor").entryList(QDir::Files | QDir::Hidden),
              QStringList{"Vellicor.conf"});

    // The same values must go through once there is room, which shows that the failed save left
    // nothing that blocks the next.
    ASSERT_TRUE(QFile::remove(filler));
    messages.clear();
    EXPECT_TRUE(Store(second).SaveSettings(second.Controls()));
    SettingsDialog loaded;
    Load(loaded);
    EXPECT_EQ(Dump(loaded), Dump(second));
    EXPECT_TRUE(messages.empty());
}

TEST_F(QtRegistryKeyTest, SecondProcessReadsWhatThisOneSaved) {
    SettingsDialog saved;
    FillDistinct(saved);
    Save(saved);
    // The probe prints the dump of what it loaded, so both processes' views are compared as text.
    EXPECT_EQ(Probe("load").toStdString(), Dump(saved));
}

TEST_F(QtRegistryKeyTest, ThisProcessReadsWhatASecondOneSaved) {
    SettingsDialog first;
    Save(first); // a stale file of defaults, to be replaced by the other process's save
    // The probe saves the same distinct values that FillDistinct sets here. A copy of the file
    // kept by this process from its own save would still give the defaults.
    Probe("save");
    SettingsDialog expected;
    FillDistinct(expected);
    SettingsDialog loaded;
    Load(loaded);
    EXPECT_EQ(Dump(loaded), Dump(expected));
}

TEST_F(QtRegistryKeyTest, SaveReplacesTheFileWholeAndLeavesNoTemporaryFile) {
    SettingsDialog dialog;
    Save(dialog);
    // A reader that opened the old file keeps reading the old file.
    QFile reader(FilePath());
    ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
    const QByteArray before = FileText();
    FillDistinct(dialog);
    Save(dialog);
    // Nothing was read through this handle before the second save, so a rewrite in place would
    // show the new text here.
    EXPECT_EQ(reader.readAll(), before);
    struct stat opened {};
    struct stat current {};
    // The open handle keeps the old inode in use, so its number cannot be given to the new file
    // and the comparison below holds.
    ASSERT_EQ(fstat(reader.handle(), &opened), 0);
    ASSERT_EQ(stat(FilePath().toLocal8Bit().constData(), &current), 0);
    EXPECT_NE(opened.st_ino, current.st_ino) << "renamed into place, not rewritten in it";
    EXPECT_NE(FileText(), before);
    EXPECT_EQ(QDir(configHome.path() + "/Vellicor").entryList(QDir::Files | QDir::Hidden),
              QStringList{"Vellicor.conf"});
}

TEST_F(QtRegistryKeyTest, EmptyLockOfAKilledWriterIsRemovedAndAFreshOneKept) {
    SettingsDialog dialog;
    Save(dialog);
    const QString lockPath = FilePath() + ".lock";
    // Makes the lock file a writer leaves when it is killed after creating the file but before
    // filling it. The modification time is set back to give it the wanted age.
    const auto makeEmptyLock = [&](qint64 ageSeconds) {
        QFile lock(lockPath);
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_TRUE(lock.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds),
                                     QFileDevice::FileModificationTime));
    };
    // An empty lock of age 0 does not stop the key from opening, but it must stay where it is.
    makeEmptyLock(0);
    QtRegistryKey key(FilePath());
    ASSERT_TRUE(key.Create(RegistryKey::Access::Write));
    key.Close();
    EXPECT_TRUE(QFile::exists(lockPath)) << "a lock just made may belong to a writer at work";

    // At ten seconds the same lock counts as abandoned and is removed, so the limit lies somewhere
    // between these two ages.
    makeEmptyLock(10);
    ASSERT_TRUE(key.Create(RegistryKey::Access::Write));
    key.Close();
    EXPECT_FALSE(QFile::exists(lockPath));
    QFile::remove(lockPath);
}

TEST_F(QtRegistryKeyTest, FolderThatCannotBeMadeShowsTheMessageOnSave) {
    // A regular file stands where the folder should be. Making a folder below it fails for root as
    // well, which missing permissions would not ensure.
    QFile blocker(configHome.path() + "/not-a-folder");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    qputenv("XDG_CONFIG_HOME", blocker.fileName().toUtf8());

    // With no file there is nothing to read: the load is a first run's.
    SettingsDialog dialog;
    Load(dialog);
    EXPECT_TRUE(messages.empty());
    FillDistinct(dialog);
    Save(dialog);
    EXPECT_EQ(messages, (std::vector<std::string>{SettingsStore::RegistryErrorMessage}));
}

TEST_F(QtRegistryKeyTest, ValuesOfAnEditedFileFollowTheReadingRules) {
    struct Case {
        QByteArray line;
        std::function<void(MainDlgSettings&)> expect;
    };
    // A case with an empty function expects the default to stay. 4294967296 is 2 to the power of
    // 32 and must not wrap round to 0. For ISC, "false" in small letters and an empty value both
    // count as on. A path with a comma, which Qt reads as a list, is put together again. 19999
    // characters are accepted; one more is ignored.
    const Case cases[] = {
        {"SCI=abc", [](MainDlgSettings&) {}},
        {"SCI=4294967296", [](MainDlgSettings&) {}},
        {"SCI=-7", [](MainDlgSettings& s) { s.captureInterval = -7; }},
        {"ISC=false", [](MainDlgSettings& s) { s.captureEnabled = 1; }},
        {"ISC=", [](MainDlgSettings& s) { s.captureEnabled = 1; }},
        {"FM=FALSE", [](MainDlgSettings&) {}},
        {"SC=/a,b.bmp", [](MainDlgSettings& s) { s.captureFile = "/a,b.bmp"; }},
        {"SC=" + QByteArray(19999, 'x'),
         [](MainDlgSettings& s) { s.captureFile = std::string(19999, 'x'); }},
        {"SC=" + QByteArray(20000, 'x'), [](MainDlgSettings&) {}},
    };
    for (const Case& c : cases) {
        WriteFile("[General]\n" + c.line + "\n");
        SettingsDialog dialog;
        Store(dialog).LoadSettings();
        MainDlgSettings expected;
        // The file exists and is read here, so an ftpMode it does not name becomes 0.
        expected.ftpMode = 0;
        // The case's change is laid over the defaults, so the comparison also catches a line that
        // alters some other setting.
        c.expect(expected);
        EXPECT_EQ(dialog.settings, expected) << c.line.left(40).constData();
    }
    EXPECT_TRUE(messages.empty());
}

// Values an edited or hostile file may hold that this program never writes: serialised
// objects of other types, some claiming billions of elements. Each is loaded and saved over
// by a second process, which must end normally with every setting at its default and leave
// nothing but the settings file. A claim of billions of elements makes Qt ask for a block it
// cannot get; the sanitizer's allocator is told to answer that as the system's does.
TEST_F(QtRegistryKeyTest, HostileValuesLoadAsMissingAndNothingElseIsWritten) {
    WriteFile("[General]\n");
    // The reference comes from the probe itself, reading a file that exists but names no setting;
    // a foreign value must give exactly this output.
    const QByteArray defaults = Probe("load");
    const QByteArray asanOptions = qgetenv("ASAN_OPTIONS");
    // Added after any options already set, so that those stay in force for the probe.
    qputenv("ASAN_OPTIONS", asanOptions + ":allocator_may_return_null=1");
    const QByteArray lines[] = {
        R"(ISC=@Variant(\0\0\0\x7f\0\0\0\x6QImage\0\xff\xff\xff\xff))",
        R"(SC=@Variant(\0\0\0\x7f\0\0\0\x7QPixmap\0\x1\x2))",
        R"(EG=@Variant(\0\0\0\x7f\0\0\0\x5QIcon\0\0\0\0\x3svg))",
        R"(FL=@Variant(\0\0\0\t\x7f\xff\xff\xff))",
        R"(IF=@Variant(\0\0\0\f\x7f\xff\xff\xf0))",
        R"(AF=@Variant(\0\0\0\x7f\0\0\0\x10NoSuchTypeAtAll\0))",
        "SW=@Rect(1 2 3 4)",
        "BP=@Size(1 2)",
    };
    for (const QByteArray& line : lines) {
        // Written anew for each line, because the save at the end of the previous round replaced
        // the file.
        WriteFile("[General]\n" + line + "\n");
        // Qt may print warnings about such values, so stderr is not checked; the probe must still
        // exit normally with code 0.
        EXPECT_EQ(Probe("load", true), defaults) << line.constData();
        Probe("save", true);
        // Folders and hidden entries count here, so anything written beside the settings folder
        // would be found.
        EXPECT_EQ(QDir(configHome.path())
                      .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList{"Vellicor"});
        EXPECT_EQ(QDir(configHome.path() + "/Vellicor").entryList(QDir::Files | QDir::Hidden),
                  QStringList{"Vellicor.conf"});
    }
    qputenv("ASAN_OPTIONS", asanOptions);
}

} // namespace
