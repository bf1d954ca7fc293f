#include "ScreenCapture.h"

#include "FakeDesktop.h"
#include "PosixFileAccess.h"
#include "TempFolder.h"
#include "WholeFiles.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (int value : values) {
        bytes.push_back(static_cast<char>(value));
    }
    return bytes;
}

ScreenBitmap TrueColorScreen(int width, int height, std::vector<std::uint32_t> pixels) {
    ScreenBitmap screen;
    screen.width = width;
    screen.height = height;
    screen.pixels = std::move(pixels);
    screen.redMask = 0xFF0000;
    screen.greenMask = 0x00FF00;
    screen.blueMask = 0x0000FF;
    return screen;
}

TEST(ScreenCapture, WritesTheBitmapFileByteForByteBottomRowFirst) {
    TempFolder folder;
    FakeDesktop desktop;
    desktop.screen = TrueColorScreen(3, 2,
                                     {0xFF0000, 0x00FF00, 0x0000FF, //
                                      0x123456, 0xFFFFFF, 0x000000});
    const std::string path = folder.File("capture.bmp");

    PosixFileAccess files;
    ASSERT_TRUE(CaptureScreenToFile(desktop, files, path));

    const std::string expected =
        Bytes({'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0}) +
        Bytes({40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 32, 0, 0, 0, 0, 0,
               24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0, 0}) +
        Bytes({0x56, 0x34, 0x12, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0}) +
        Bytes({0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0});
    EXPECT_EQ(ReadWholeFile(path), expected);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"capture.bmp"});
}

TEST(ScreenCapture, ScreenOf1024By768GivesTheFileSizeOfItsHeader) {
    TempFolder folder;
    FakeDesktop desktop;
    desktop.screen = TrueColorScreen(1024, 768, std::vector<std::uint32_t>(1024 * 768));
    const std::string path = folder.File("capture.bmp");

    PosixFileAccess files;
    ASSERT_TRUE(CaptureScreenToFile(desktop, files, path));

    const std::string file = ReadWholeFile(path);
    ASSERT_EQ(file.size(), 3145782u);
    EXPECT_EQ(file.substr(2, 4), Bytes({0x36, 0x00, 0x30, 0x00}));
    EXPECT_EQ(file.substr(18, 8), Bytes({0, 4, 0, 0, 0, 3, 0, 0}));
}

TEST(ScreenCapture, PackedChannelsOfEveryDepthWidenToEightBits) {
    struct Case {
        std::uint32_t red, green, blue, pixel;
        PaletteColor color;
    };
    const Case cases[] = {
        {0xF800, 0x07E0, 0x001F, 0xFFFF, {255, 255, 255}},
        {0xF800, 0x07E0, 0x001F, 0x8410, {131, 129, 131}},
        {0x7C00, 0x03E0, 0x001F, 0x7C1F, {255, 0, 255}},
        {0x7C00, 0x03E0, 0x001F, 0x0421, {8, 8, 8}},
        {0x3FF00000, 0x000FFC00, 0x000003FF, 0x3FF00004, {255, 0, 1}},
        {0x0000FF, 0x00FF00, 0xFF0000, 0x336699, {0x99, 0x66, 0x33}},
    };
    for (const Case& c : cases) {
        ScreenBitmap screen = TrueColorScreen(1, 1, {c.pixel});
        screen.redMask = c.red;
        screen.greenMask = c.green;
        screen.blueMask = c.blue;
        const auto block = BitmapToDib(screen, {});
        ASSERT_TRUE(block);
        EXPECT_EQ(block->size(), 44u);
        EXPECT_EQ((*block)[40], c.color.blue) << std::hex << c.pixel;
        EXPECT_EQ((*block)[41], c.color.green) << std::hex << c.pixel;
        EXPECT_EQ((*block)[42], c.color.red) << std::hex << c.pixel;
        EXPECT_EQ((*block)[43], 0);
    }
}

TEST(ScreenCapture, PaletteScreenIsTranslatedThroughItsPalette) {
    TempFolder folder;
    FakeDesktop desktop;
    desktop.screen.width = 4;
    desktop.screen.height = 1;
    desktop.screen.paletteIndices = true;
    desktop.screen.pixels = {2, 1, 0, 300};
    desktop.palette = {{0, 0, 0}, {10, 20, 30}, {200, 100, 50}};
    const std::string path = folder.File("capture.bmp");

    PosixFileAccess files;
    ASSERT_TRUE(CaptureScreenToFile(desktop, files, path));

    const std::string file = ReadWholeFile(path);
    ASSERT_EQ(file.size(), 54u + 16u);
    EXPECT_EQ(file.substr(28, 2), Bytes({32, 0}));
    EXPECT_EQ(file.substr(54), Bytes({50, 100, 200, 0, 30, 20, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(ScreenCapture, NothingIsWrittenWhenTheScreenCannotBeConverted) {
    TempFolder folder;
    const std::string path = folder.File("capture.bmp");
    FakeDesktop unreadable;
    unreadable.screenReadable = false;
    FakeDesktop withoutPalette;
    withoutPalette.screen.width = 1;
    withoutPalette.screen.height = 1;
    withoutPalette.screen.paletteIndices = true;
    withoutPalette.screen.pixels = {0};
    FakeDesktop wrongSize;
    wrongSize.screen = TrueColorScreen(2, 2, {1, 2, 3});

    for (FakeDesktop* desktop : {&unreadable, &withoutPalette, &wrongSize}) {
        PosixFileAccess files;
        EXPECT_FALSE(CaptureScreenToFile(*desktop, files, path));
    }
    EXPECT_TRUE(folder.Names().empty());
    PosixFileAccess files;
    EXPECT_FALSE(WriteDibFile(files, path, std::nullopt));
    EXPECT_TRUE(folder.Names().empty());
}

TEST(ScreenCapture, NewCaptureReplacesALongerFileWhole) {
    TempFolder folder;
    const std::string path = folder.File("capture.bmp");
    WriteWholeFile(path, std::string(5000, 'x'));
    FakeDesktop desktop;
    desktop.screen = TrueColorScreen(2, 1, {0, 0});

    PosixFileAccess files;
    ASSERT_TRUE(CaptureScreenToFile(desktop, files, path));

    EXPECT_EQ(ReadWholeFile(path).size(), 54u + 8u);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"capture.bmp"});
}

TEST(ScreenCapture, FailedWriteLeavesTheOldFileAndNoTemporaryFile) {
    TempFolder folder;
    const std::string path = folder.File("capture.bmp");
    WriteWholeFile(path, "old capture");
    const auto block =
        BitmapToDib(TrueColorScreen(64, 64, std::vector<std::uint32_t>(64 * 64)), {});
    ASSERT_TRUE(block);

    // A file size limit makes the write fail part way, as a full disk would.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1000, 1000};
        setrlimit(RLIMIT_FSIZE, &limit);
        PosixFileAccess files;
        _exit(WriteDibFile(files, path, block) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write was reported as done";
    EXPECT_EQ(ReadWholeFile(path), "old capture");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"capture.bmp"});

    PosixFileAccess files;
    EXPECT_FALSE(WriteDibFile(files, folder.File("missing/capture.bmp"), block));
}

TEST(ScreenCapture, TargetWindowIsActedOnOnlyWhenItIsATopLevelWindow) {
    FakeDesktop desktop;
    desktop.windows = {100, 200};

    EXPECT_EQ(ShowTargetWindow(desktop, 200), 1);
    EXPECT_EQ(HideTargetWindow(desktop, 100), 1);
    EXPECT_EQ(ShowTargetWindow(desktop, 300), 0);
    EXPECT_EQ(HideTargetWindow(desktop, 300), 0);
    EXPECT_EQ(HideTargetWindow(desktop, 0), 0);
    EXPECT_EQ(desktop.calls, (std::vector<std::string>{"show 200", "minimize 100"}));
}

} // namespace
