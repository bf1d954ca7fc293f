/*
 * Checks two byte-level text functions against tables of cases: IsUtf8, which judges whether a
 * text is well formed, and CutUtf8Line, which shortens a line to a limit in bytes without
 * splitting a character. The limit counts bytes, not characters, so a cut line may come out up to
 * three bytes shorter than asked.
 */
#include "Utf8.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(IsUtf8, AcceptsWellFormedTextAndRejectsEveryMalformedSequence) {
    struct Case {
        std::string bytes;
        bool utf8;
        const char* what;
    };
    // The malformed rows sit at the edges of the ranges: e0 9f bf would be U+07FF, which fits two
    // bytes, f0 8f bf bf U+FFFF, which fits three, and f4 90 80 80 U+110000. Some literals are
    // split because a hex escape would take in a following letter such as b or a.
    const Case cases[] = {
        {"", true, "empty"},
        {"plain ASCII", true, "one-byte sequences"},
        {std::string("a\0b", 3), true, "a zero byte is a character"},
        {"\xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80", true, "two, three and four bytes"},
        {"\xef\xbb\xbf"
         "bom",
         true, "a byte order mark"},
        {"\xef\xbf\xbf\xf4\x8f\xbf\xbf", true, "U+FFFF and U+10FFFF"},
        {"\x80", false, "a continuation byte without a lead"},
        {"\xc0\x80", false, "overlong two bytes"},
        {"\xc1\xbf", false, "overlong two bytes, highest"},
        {"\xe0\x9f\xbf", false, "overlong three bytes"},
        {"\xf0\x8f\xbf\xbf", false, "overlong four bytes"},
        {"\xed\xa0\x80", false, "a surrogate"},
        {"\xf4\x90\x80\x80", false, "above U+10FFFF"},
        {"\xf5\x80\x80\x80", false, "a lead byte beyond the range"},
        {"\xff", false, "a byte that is never UTF-8"},
        {"\xe2\x82"
         "a",
         false, "a sequence cut short before a character"},
        {"abc\xc3", false, "a sequence cut short at the end"},
        {"abc\xf0\x9f\x98", false, "four bytes cut to three at the end"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsUtf8(c.bytes), c.utf8) << c.what;
    }
}

TEST(CutUtf8Line, CutsAtTheLimitButNeverInsideACharacter) {
    struct Case {
        std::string line;
        std::size_t limit;
        std::string expected;
        const char* what;
    };
    // The byte at the limit decides: if it continues a character, the cut moves back to that
    // character's lead. For a, a four-byte character and z with limit 4, byte 4 is a continuation,
    // so the cut goes back to 1. Five stray continuation bytes move it from 5 to 2 and no further.
    const Case cases[] = {
        {"short", 10, "short", "a line within the limit stays whole"},
        {"exactly", 7, "exactly", "a line at the limit stays whole"},
        {"abcdef", 3, "abc", "ASCII is cut at the limit"},
        {"ab\xc3\xa4", 3, "ab", "a two-byte character across the limit goes"},
        {"a\xe2\x82\xac", 3, "a", "a three-byte character across the limit goes"},
        {"a\xf0\x9f\x98\x80z", 4, "a", "a four-byte character is backed over by three bytes"},
        {"ab\xc3\xa4z", 4, "ab\xc3\xa4", "a character that ends at the limit stays"},
        {"a\x80\x80\x80\x80\x80", 5, "a\x80", "malformed text is cut at most three bytes back"},
        {"\xc3\xa4", 0, "", "a limit of 0 leaves nothing"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CutUtf8Line(c.line, c.limit), c.expected) << c.what;
    }
}

} // namespace
