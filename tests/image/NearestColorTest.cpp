/*
 * Checks NearestColor against an exhaustive search: for several palettes, each of the 32768 colour
 * words must give the same palette index both ways. PlainNearest is the yardstick and settles ties
 * in favour of the lower index, so the lookup has to break ties the same way. A palette is filled
 * from index 0 and ends at its first -1, and Reset takes it before the Find calls begin.
 */
#include "NearestColor.h"

#include "ImageFixtures.h"

#include <gtest/gtest.h>
#include <random>

namespace {

// The first entry at the smallest distance, by looking at every entry.
int PlainNearest(const std::array<std::int32_t, 256>& palette, std::uint32_t word) {
    const std::uint32_t color = ColorOfWord(word);
    int best = 0;
    long bestDistance = -1;
    for (int i = 0; i < 256 && palette[i] != -1; ++i) {
        const long dr = static_cast<long>(color >> 16) - (palette[i] >> 16);
        const long dg = static_cast<long>((color >> 8) & 0xFF) - ((palette[i] >> 8) & 0xFF);
        const long db = static_cast<long>(color & 0xFF) - (palette[i] & 0xFF);
        const long distance = dr * dr + dg * dg + db * db;
        // Strictly less keeps the earlier entry when two are equally near; the -1 start only means
        // that nothing has been measured yet.
        if (bestDistance < 0 || distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

TEST(NearestColor, AgreesWithAPlainSearchForEveryColourWord) {
    std::mt19937 random(7);
    struct Case {
        const char* name;
        int entries;
        std::function<std::int32_t(int)> entry;
    };
    const Case cases[] = {
        {"256 random colours", 256,
         [&](int) { return static_cast<std::int32_t>(random() & 0xFFFFFF); }},
        {"64 colours from colour words, with repeats", 64,
         [&](int i) {
             // Entries 40 to 63 repeat entries 0 to 23, because i % 40 starts over, so the lower
             // index has to win.
             return static_cast<std::int32_t>(
                 ColorOfWord(static_cast<std::uint32_t>(i % 40) * 811 % 32768));
         }},
        // An entry whose least distance to a cell equals the bound ties for a colour there.
        {"a tie at a cell's bound", 4,
         [](int i) {
             return std::array<std::int32_t, 4>{0x9C00D5, 0x08CDA4, 0x4A5283, 0x109C6A}[i];
         }},
        {"4 greys, black filler included", 4, [](int i) { return i < 2 ? 0x808080 * i : 0; }},
        {"16 equidistant from mid-grey", 16,
         [](int i) { return (i & 1 ? 0x906060 : 0x609090) + (i & 2 ? 0x000010 : 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::array<std::int32_t, 256> palette;
        palette.fill(-1);
        for (int i = 0; i < c.entries; ++i) {
            palette[i] = c.entry(i);
        }
        NearestColor nearest;
        nearest.Reset(palette);
        int wrong = 0;
        for (std::uint32_t word = 0; word < 32768; ++word) {
            // Every mismatch is counted, but only the first three are printed.
            if (nearest.Find(word) != PlainNearest(palette, word) && ++wrong <= 3) {
                ADD_FAILURE() << "word " << std::hex << word;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

} // namespace
