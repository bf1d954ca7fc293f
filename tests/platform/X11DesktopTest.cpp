// Runs inside a private X session (tests/support/x-session.sh): Xvfb with openbox.
// clang-format off
// Before Xlib, whose macros (None, Bool, Status) break it.
#include <gtest/gtest.h>
// clang-format on

#include "X11Desktop.h"

#include "PosixFileAccess.h"
#include "ScreenCapture.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <thread>

namespace {

// The window manager carries a request out when it gets to it: on a busy machine, seconds
// later than the program's own wait for it.
bool Eventually(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t Long(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
    }
    return value;
}

// Colour of pixel (x, y), row 0 at the top, of a 32-bit bottom-up BMP as 0xRRGGBB.
std::uint32_t BmpPixel(const std::string& bmp, int x, int y) {
    const int width = static_cast<int>(Long(bmp, 18));
    const int height = static_cast<int>(Long(bmp, 22));
    const std::size_t at = 54 + (static_cast<std::size_t>(height - 1 - y) * width + x) * 4;
    return static_cast<std::uint8_t>(bmp[at + 2]) << 16 |
           static_cast<std::uint8_t>(bmp[at + 1]) << 8 | static_cast<std::uint8_t>(bmp[at]);
}

std::string CapturePath() {
    return (std::filesystem::temp_directory_path() /
            ("vellicor-x11-" + std::to_string(getpid()) + ".bmp"))
        .string();
}

// The test's own client of the display: it draws and owns the test windows.
class X11DesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        desktop = X11Desktop::Open();
        ASSERT_NE(desktop, nullptr) << "no X display; run inside tests/support/x-session.sh";
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        root = DefaultRootWindow(display);
    }
    void TearDown() override {
        if (display) {
            for (const Window window : windows) {
                XDestroyWindow(display, window);
            }
            XCloseDisplay(display);
        }
        std::remove(CapturePath().c_str());
    }

    Window CreateWindow(const char* utf8Title, const char* latin1Name = nullptr) {
        const Window window = XCreateSimpleWindow(display, root, 10, 10, 200, 150, 0, 0,
                                                  WhitePixel(display, DefaultScreen(display)));
        if (utf8Title) {
            XChangeProperty(display, window, Intern("_NET_WM_NAME"), Intern("UTF8_STRING"), 8,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(utf8Title),
                            static_cast<int>(std::strlen(utf8Title)));
        }
        if (latin1Name) {
            XStoreName(display, window, latin1Name);
        }
        windows.push_back(window);
        return window;
    }
    // Maps the window and waits until the window manager has taken it on.
    Window ManagedWindow(const char* title, const char* latin1Name = nullptr) {
        const Window window = CreateWindow(title, latin1Name);
        XMapWindow(display, window);
        XSync(display, False);
        EXPECT_TRUE(Eventually([&] { return IsTopLevel(window); })) << "never managed";
        return window;
    }
    bool IsTopLevel(Window window) {
        const auto all = desktop->TopLevelWindows();
        return std::find(all.begin(), all.end(), window) != all.end();
    }
    Atom Intern(const char* name) { return XInternAtom(display, name, False); }
    std::vector<Atom> Atoms(Window window, const char* property) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        std::vector<Atom> atoms;
        if (XGetWindowProperty(display, window, Intern(property), 0, 1024, False, AnyPropertyType,
                               &type, &format, &count, &after, &data) == Success &&
            data && format == 32) {
            const auto* values = reinterpret_cast<const unsigned long*>(data);
            atoms.assign(values, values + count);
        }
        if (data) {
            XFree(data);
        }
        return atoms;
    }
    bool HasState(Window window, const char* state) {
        const auto states = Atoms(window, "_NET_WM_STATE");
        return std::find(states.begin(), states.end(), Intern(state)) != states.end();
    }
    long WmState(Window window) {
        const auto state = Atoms(window, "WM_STATE");
        return state.empty() ? 0 : static_cast<long>(state[0]);
    }
    bool Viewable(Window window) {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(display, window, &attributes) &&
               attributes.map_state == IsViewable;
    }
    int Width(Window window) {
        XWindowAttributes attributes{};
        XGetWindowAttributes(display, window, &attributes);
        return attributes.width;
    }
    int ScreenWidth() { return DisplayWidth(display, DefaultScreen(display)); }
    int ScreenHeight() { return DisplayHeight(display, DefaultScreen(display)); }

    std::unique_ptr<X11Desktop> desktop;
    Display* display = nullptr;
    Window root = 0;
    std::vector<Window> windows;
};

TEST_F(X11DesktopTest, CaptureOfADrawnScreenMatchesItPixelForPixel) {
    const Visual* visual = DefaultVisual(display, DefaultScreen(display));
    ASSERT_EQ(visual->c_class, TrueColor);
    const int width = ScreenWidth();
    const int height = ScreenHeight();
    XImage* image = XCreateImage(display, DefaultVisual(display, DefaultScreen(display)),
                                 DefaultDepth(display, DefaultScreen(display)), ZPixmap, 0, nullptr,
                                 width, height, 32, 0);
    ASSERT_NE(image, nullptr);
    image->data =
        static_cast<char*>(std::malloc(static_cast<std::size_t>(image->bytes_per_line) * height));
    auto expected = [](int x, int y) {
        return static_cast<std::uint32_t>((x & 255) << 16 | (y & 255) << 8 | ((x ^ y) * 7 & 255));
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            XPutPixel(image, x, y, expected(x, y));
        }
    }
    GC gc = XCreateGC(display, root, 0, nullptr);
    XPutImage(display, root, gc, image, 0, 0, 0, 0, width, height);
    XFreeGC(display, gc);
    XDestroyImage(image);
    XSync(display, False);

    const std::string path = CapturePath();
    PosixFileAccess files;
    ASSERT_TRUE(CaptureScreenToFile(*desktop, files, path));

    const std::string bmp = ReadFile(path);
    ASSERT_EQ(bmp.size(), 54u + 4u * width * height);
    EXPECT_EQ(Long(bmp, 18), static_cast<std::uint32_t>(width));
    EXPECT_EQ(Long(bmp, 22), static_cast<std::uint32_t>(height));
    EXPECT_EQ(Long(bmp, 28) & 0xFFFF, 32u);
    int mismatches = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (BmpPixel(bmp, x, y) != expected(x, y) && ++mismatches <= 5) {
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex
                              << BmpPixel(bmp, x, y) << " instead of " << expected(x, y);
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// Runs on an 8-bit screen (x-session.sh --depth 8).
TEST_F(X11DesktopTest, PaletteScreenGivesA32BitFileWithTheColoursOfItsColourMap) {
    const Visual* visual = DefaultVisual(display, DefaultScreen(display));
    if (visual->c_class != PseudoColor) {
        GTEST_SKIP() << "needs a palette screen";
    }
    const Colormap colormap = DefaultColormap(display, DefaultScreen(display));
    XColor colors[4] = {};
    const unsigned short rgb[4][3] = {{0x1000, 0x2000, 0x3000},
                                      {0xFF00, 0x0000, 0x0000},
                                      {0x0000, 0x8000, 0xFF00},
                                      {0xFFFF, 0xFFFF, 0xFFFF}};
    for (int i = 0; i < 4; ++i) {
        colors[i].red = rgb[i][0];
        colors[i].green = rgb[i][1];
        colors[i].blue = rgb[i][2];
        ASSERT_TRUE(XAllocColor(display, colormap, &colors[i]));
    }
    const int width = ScreenWidth();
    const int height = ScreenHeight();
    GC gc = XCreateGC(display, root, 0, nullptr);
    // The background, then three bands of known colours.
    const int bands[4][4] = {{0, 0, width, height},
                             {0, 0, width / 2, 40},
                             {width / 2, 40, 20, 60},
                             {0, height - 1, width, 1}};
    for (int i = 0; i < 4; ++i) {
        XSetForeground(display, gc, colors[i].pixel);
        XFillRectangle(display, root, gc, bands[i][0], bands[i][1], bands[i][2], bands[i][3]);
    }
    XFreeGC(display, gc);
    XSync(display, False);
    auto expected = [&](int x, int y) {
        int band = 0;
        for (int i = 1; i < 4; ++i) {
            if (x >= bands[i][0] && x < bands[i][0] + bands[i][2] && y >= bands[i][1] &&
                y < bands[i][1] + bands[i][3]) {
                band = i;
            }
        }
        const XColor& c = colors[band];
        return static_cast<std::uint32_t>((c.red >> 8) << 16 | (c.green >> 8) << 8 | (c.blue >> 8));
    };

    EXPECT_EQ(desktop->SystemPalette().size(), 256u);
    const std::string path = CapturePath();
    PosixFileAccess files;
    ASSERT_TRUE(CaptureScreenToFile(*desktop, files, path));

    const std::string bmp = ReadFile(path);
    ASSERT_EQ(bmp.size(), 54u + 4u * width * height);
    EXPECT_EQ(Long(bmp, 10), 54u);
    EXPECT_EQ(Long(bmp, 28) & 0xFFFF, 32u);
    EXPECT_EQ(Long(bmp, 46), 0u) << "no colour table";
    int mismatches = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (BmpPixel(bmp, x, y) != expected(x, y) && ++mismatches <= 5) {
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex
                              << BmpPixel(bmp, x, y) << " instead of " << expected(x, y);
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST_F(X11DesktopTest, TitledWindowsAreListedInAStableOrderWithTheirTitles) {
    const Window first = ManagedWindow("Vellicor test \xc3\xa9one");
    const Window untitled = ManagedWindow(nullptr);
    const Window latin1 = ManagedWindow(nullptr, "Caf\xe9 two");
    XRaiseWindow(display, first);
    XSync(display, False);

    const auto titled = desktop->TitledTopLevelWindows();
    std::vector<std::pair<WindowHandle, std::string>> ours;
    for (const auto& window : titled) {
        if (window.handle == first || window.handle == untitled || window.handle == latin1) {
            ours.emplace_back(window.handle, window.title);
        }
    }
    EXPECT_EQ(ours, (std::vector<std::pair<WindowHandle, std::string>>{
                        {first, "Vellicor test \xc3\xa9one"}, {latin1, "Caf\xc3\xa9 two"}}));
    EXPECT_TRUE(IsTopLevel(untitled));
    EXPECT_EQ(desktop->TopLevelWindows(), desktop->TopLevelWindows());
}

// Titles are set by other programs: a name of the wrong type or format, one far too long,
// bytes that are no UTF-8, and compound text with a broken escape are read without harm.
TEST_F(X11DesktopTest, TitlesOfOtherProgramsAreReadAsBytesWithoutHarm) {
    const auto setName = [&](Window window, const char* property, const char* type, int format,
                             const std::string& bytes) {
        XChangeProperty(display, window, Intern(property), Intern(type), format, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(bytes.data()),
                        static_cast<int>(bytes.size() / static_cast<std::size_t>(format / 8)));
    };
    const Window wrongType = CreateWindow(nullptr, "Fallback name");
    setName(wrongType, "_NET_WM_NAME", "STRING", 8, "Not UTF8_STRING");
    const Window wrongFormat = CreateWindow(nullptr);
    setName(wrongFormat, "_NET_WM_NAME", "UTF8_STRING", 32, std::string(16, 'x'));
    const Window huge = CreateWindow(nullptr);
    setName(huge, "_NET_WM_NAME", "UTF8_STRING", 8, std::string(1 << 20, 'A'));
    const Window notUtf8 = CreateWindow(nullptr);
    setName(notUtf8, "_NET_WM_NAME", "UTF8_STRING", 8, std::string("a\0b\xFF\xFE\r\n", 7));
    const Window brokenCompound = CreateWindow(nullptr);
    setName(brokenCompound, "WM_NAME", "COMPOUND_TEXT", 8, "\x1B$(\x1B\x1B-");
    for (const Window window : windows) {
        XMapWindow(display, window);
    }
    XSync(display, False);
    for (const Window window : windows) {
        ASSERT_TRUE(Eventually([&] { return IsTopLevel(window); })) << "never managed";
    }

    std::map<WindowHandle, std::string> titles;
    for (const auto& window : desktop->TitledTopLevelWindows()) {
        titles[window.handle] = window.title;
    }
    EXPECT_EQ(titles[wrongType], "Fallback name");
    EXPECT_FALSE(titles.contains(wrongFormat)) << "no title of the right kind";
    EXPECT_TRUE(titles[huge].size() <= 1u << 20 && titles[huge].starts_with("AAAA"));
    EXPECT_EQ(titles[notUtf8], std::string("a\0b\xFF\xFE\r\n", 7));
    EXPECT_TRUE(IsTopLevel(brokenCompound));
}

TEST_F(X11DesktopTest, TargetWindowIsShownMaximisedAndMinimisedAgain) {
    const Window window = ManagedWindow("Vellicor target");

    ASSERT_EQ(ShowTargetWindow(*desktop, window), 1);
    EXPECT_TRUE(Eventually([&] {
        return Viewable(window) && HasState(window, "_NET_WM_STATE_MAXIMIZED_VERT") &&
               HasState(window, "_NET_WM_STATE_MAXIMIZED_HORZ") &&
               Width(window) >= ScreenWidth() - 20;
    }));

    ASSERT_EQ(HideTargetWindow(*desktop, window), 1);
    EXPECT_TRUE(Eventually([&] { return WmState(window) == IconicState && !Viewable(window); }));
    EXPECT_TRUE(IsTopLevel(window)) << "a minimised window must stay findable";

    // From the minimised state straight back to maximised.
    ASSERT_EQ(ShowTargetWindow(*desktop, window), 1);
    EXPECT_TRUE(Eventually([&] {
        return WmState(window) == NormalState && Viewable(window) &&
               HasState(window, "_NET_WM_STATE_MAXIMIZED_HORZ");
    }));
}

TEST_F(X11DesktopTest, ClosedAndChildWindowsAreNotFoundAndNotTouched) {
    const Window parent = ManagedWindow("Vellicor parent");
    const Window child = XCreateSimpleWindow(display, parent, 0, 0, 20, 20, 0, 0, 0);
    XMapWindow(display, child);
    const Window closed = ManagedWindow("Vellicor closed");
    XDestroyWindow(display, closed);
    windows.erase(std::find(windows.begin(), windows.end(), closed));
    XSync(display, False);
    ASSERT_TRUE(Eventually([&] { return !IsTopLevel(closed); }));

    EXPECT_EQ(ShowTargetWindow(*desktop, closed), 0);
    EXPECT_EQ(HideTargetWindow(*desktop, closed), 0);
    EXPECT_EQ(ShowTargetWindow(*desktop, child), 0);
    EXPECT_EQ(HideTargetWindow(*desktop, child), 0);
    EXPECT_FALSE(desktop->FlashWindow(closed));
    XSync(display, False);
    EXPECT_TRUE(Viewable(child));
    EXPECT_FALSE(HasState(parent, "_NET_WM_STATE_MAXIMIZED_HORZ"));
}

TEST_F(X11DesktopTest, FlashAsksTheWindowManagerForAttention) {
    const Window window = ManagedWindow("Vellicor flash");
    const Window other = ManagedWindow("Vellicor focus");
    (void)other;
    ASSERT_TRUE(desktop->FlashWindow(window));
    EXPECT_TRUE(Eventually([&] { return HasState(window, "_NET_WM_STATE_DEMANDS_ATTENTION"); }));
}

// Runs on a screen without a window manager (x-session.sh --no-wm).
TEST_F(X11DesktopTest, NoWindowManagerLeavesTheRootsChildrenAsTopLevelWindows) {
    if (!Atoms(root, "_NET_SUPPORTING_WM_CHECK").empty()) {
        GTEST_SKIP() << "needs a screen without a window manager";
    }
    const Window first = CreateWindow("Vellicor first");
    const Window second = CreateWindow("Vellicor second");
    XRaiseWindow(display, first);
    XSync(display, False);
    std::vector<WindowHandle> ours;
    for (const WindowHandle window : desktop->TopLevelWindows()) {
        if (window == first || window == second) {
            ours.push_back(window);
        }
    }
    EXPECT_EQ(ours, (std::vector<WindowHandle>{first, second}));

    ASSERT_EQ(ShowTargetWindow(*desktop, second), 1);
    EXPECT_TRUE(Viewable(second));
    EXPECT_EQ(Width(second), ScreenWidth());
    ASSERT_EQ(HideTargetWindow(*desktop, second), 1);
    EXPECT_FALSE(Viewable(second));
    EXPECT_TRUE(IsTopLevel(second));
}

TEST_F(X11DesktopTest, BeepLeavesTheBellAsItWas) {
    XKeyboardControl bell{};
    bell.bell_pitch = 440;
    bell.bell_duration = 120;
    XChangeKeyboardControl(display, KBBellPitch | KBBellDuration, &bell);
    XSync(display, False);

    desktop->Beep(800, 500);

    XKeyboardState state{};
    XGetKeyboardControl(display, &state);
    EXPECT_EQ(state.bell_pitch, 440u);
    EXPECT_EQ(state.bell_duration, 120u);
}

} // namespace
