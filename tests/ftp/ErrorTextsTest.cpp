#include "InternetErrorTexts.h"
#include "SystemErrorTexts.h"

#include <gtest/gtest.h>

namespace {

struct TextCase {
    std::uint16_t code;
    const char* text;
};

TEST(SystemErrorTexts, TellingCodesHaveTheirTexts) {
    const TextCase cases[] = {
        {0, "The operation completed successfully."},
        {2, "The system cannot find the file specified."},
        {3, "The system cannot find the path specified."},
        {5, "Access is denied."},
        {23, "Data error [cyclic redundancy check]."},
        {34, "The wrong diskette is in the drive. Insert %2 [Volume Serial Number: %3] into "
             "drive %1."},
        {87, "The parameter is incorrect."},
        {112, "There is not enough space on the disk."},
        {183, "Cannot create a file when that file already exists."},
        {1223, "The operation was canceled by the user."},
        {1326, "Logon failure: unknown user name or bad password."},
        {6118, "The list of servers for this workgroup is not currently available."},
    };
    const SystemErrorTexts texts;
    for (const TextCase& c : cases) {
        ASSERT_TRUE(texts.Lookup(c.code).has_value()) << c.code;
        EXPECT_EQ(*texts.Lookup(c.code), c.text) << c.code;
    }
}

TEST(SystemErrorTexts, CodeWithoutMessageHasTheEmptyTextAndCodesAboveTheTableHaveNone) {
    const SystemErrorTexts texts;
    ASSERT_TRUE(texts.Lookup(35).has_value());
    EXPECT_EQ(*texts.Lookup(35), "");
    ASSERT_TRUE(texts.Lookup(6117).has_value());
    EXPECT_EQ(*texts.Lookup(6117), "");
    for (const std::uint16_t code : {6119, 12002, 12003, 65535}) {
        EXPECT_FALSE(texts.Lookup(code).has_value()) << code;
    }
}

TEST(SystemErrorTexts, TableHoldsTheListedTextsAsSingleLinesWithBrackets) {
    const SystemErrorTexts texts;
    int withText = 0;
    std::size_t longest = 0;
    for (int code = 0; code <= SystemErrorTexts::LastCode; ++code) {
        const std::string_view text = *texts.Lookup(static_cast<std::uint16_t>(code));
        withText += !text.empty();
        longest = std::max(longest, text.size());
        EXPECT_EQ(text.find_first_of("()\r\n"), std::string_view::npos) << code;
    }
    EXPECT_EQ(withText, 836);
    EXPECT_LE(longest, 254u);
}

TEST(InternetErrorTexts, ConnectionFailureCodesHaveTheirTexts) {
    EXPECT_EQ(InternetErrorTexts::Lookup(12002), "The request has timed out.");
    EXPECT_EQ(InternetErrorTexts::Lookup(12029), "The attempt to connect to the server failed.");
    EXPECT_EQ(InternetErrorTexts::Lookup(12175).has_value(), true);
    EXPECT_FALSE(InternetErrorTexts::Lookup(12000).has_value());
    EXPECT_FALSE(InternetErrorTexts::Lookup(87).has_value());
}

} // namespace
