#include "CaptureLength.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// A bitmap header of `width` x `height` pixels of `bits` bits, followed by zero bytes up to
// `size` bytes in all.
std::string Capture(int width, int height, int bits, std::size_t size) {
    std::string bytes(std::max<std::size_t>(size, 54), '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    bytes[18] = static_cast<char>(width);
    bytes[22] = static_cast<char>(height);
    bytes[28] = static_cast<char>(bits);
    bytes.resize(size);
    return bytes;
}

bool IsShort(const std::string& bytes) {
    std::FILE* file = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    const bool isShort = CaptureIsShort(file, static_cast<std::int64_t>(bytes.size()));
    const long position = std::ftell(file);
    std::fclose(file);
    EXPECT_EQ(position, 0);
    return isShort;
}

TEST(CaptureLength, ShortIsLessThanTheWritersReadForTheHeadersPicture) {
    struct Case {
        int width, height, bits;
        std::size_t size;
        bool isShort;
    };
    // 3 x 2 at 24 bits: rows of 9 bytes, padded to 12; a file of exactly the unpadded rows
    // (72 bytes) is read without padding.
    const Case cases[] = {
        {4, 2, 32, 85, true},  {4, 2, 32, 86, false}, {4, 2, 32, 200, false}, {3, 2, 24, 71, true},
        {3, 2, 24, 72, false}, {3, 2, 24, 74, true},  {3, 2, 24, 75, false},  {5, 1, 16, 63, true},
        {5, 1, 16, 64, false}, {0, 2, 32, 54, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsShort(Capture(c.width, c.height, c.bits, c.size)), c.isShort)
            << c.width << "x" << c.height << "x" << c.bits << " in " << c.size;
    }
}

TEST(CaptureLength, FileWithoutAHeaderTheWritersReadIsNotShort) {
    EXPECT_FALSE(IsShort(""));
    EXPECT_FALSE(IsShort(Capture(4, 2, 32, 40)));
    EXPECT_FALSE(IsShort(std::string(60, 'x')));
    EXPECT_FALSE(IsShort(Capture(4, 2, 8, 60)));
}

} // namespace
