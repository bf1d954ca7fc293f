#include "WindowList.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::vector<TitledWindow> NumberedWindows(int count) {
    std::vector<TitledWindow> windows;
    for (int i = 0; i < count; ++i) {
        windows.push_back({static_cast<WindowHandle>(100 + i), "Window " + std::to_string(i)});
    }
    return windows;
}

std::string Repeat(const std::string& piece, int times) {
    std::string repeated;
    for (int i = 0; i < times; ++i) {
        repeated += piece;
    }
    return repeated;
}

} // namespace

TEST(CutWindowTitle, KeepsTheFirst98CharactersWithoutSplittingOne) {
    const std::string a97(97, 'a');
    struct Case {
        const char* what;
        std::string title;
        std::string expected;
    } cases[] = {
        {"short", "Terminal", "Terminal"},
        {"exactly 98", std::string(98, 'x'), std::string(98, 'x')},
        {"99 cut to 98", std::string(99, 'x'), std::string(98, 'x')},
        {"two-byte 98th character kept whole",
         a97 + "\xC3\xA9"
               "bc",
         a97 + "\xC3\xA9"},
        {"four-byte 98th character kept whole", a97 + "\xF0\x9F\x99\x82z",
         a97 + "\xF0\x9F\x99\x82"},
        {"three-byte characters", Repeat("\xE2\x82\xAC", 100), Repeat("\xE2\x82\xAC", 98)},
        {"run of stray continuation bytes still cut", std::string(1000, '\x80'),
         std::string(98 * 4, '\x80')},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CutWindowTitle(c.title), c.expected) << c.what;
    }
}

TEST(FillWindowList, ListsTitledWindowsInOrderDuplicatesIncluded) {
    WindowList list;
    FillWindowList(list, {{1, "Editor"}, {2, ""}, {3, "Vellicor for Korvane"}, {4, "Editor"}});
    ASSERT_EQ(list.count, 3);
    EXPECT_EQ(list.titles, (std::vector<std::string>{"Editor", "Vellicor for Korvane", "Editor"}));
    EXPECT_EQ(list.handles[0], 1u);
    EXPECT_EQ(list.handles[1], 3u);
    EXPECT_EQ(list.handles[2], 4u);
}

TEST(FillWindowList, StopsAtTheThousandthWindowAndCutsTitles) {
    WindowList list;
    std::vector<TitledWindow> windows = NumberedWindows(1005);
    windows[0].title = std::string(120, 'T');
    FillWindowList(list, windows);
    ASSERT_EQ(list.count, 1000);
    ASSERT_EQ(list.titles.size(), 1000u);
    EXPECT_EQ(list.titles[0], std::string(98, 'T'));
    EXPECT_EQ(list.titles[999], "Window 999");
    EXPECT_EQ(list.handles[999], 1099u);
}

TEST(FillWindowList, RefillReplacesTheEarlierList) {
    WindowList list;
    FillWindowList(list, NumberedWindows(5));
    FillWindowList(list, {{42, "Only"}});
    ASSERT_EQ(list.count, 1);
    EXPECT_EQ(list.titles, std::vector<std::string>{"Only"});
    EXPECT_EQ(list.handles[0], 42u);
    FillWindowList(list, {});
    EXPECT_EQ(list.count, 0);
    EXPECT_TRUE(list.titles.empty());
}
