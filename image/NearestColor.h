#pragma once

#include <array>
#include <cstdint>
#include <vector>

// The colour table entry for a colour that has no exact match: of the entries at the smallest
// squared distance (r - pr)^2 + (g - pg)^2 + (b - pb)^2 the one with the lowest index, which
// is also the first exact match when there is one.
//
// Colour words fall into 512 cells of 4 x 4 x 4 words. For a cell, only the entries that can
// be nearest to some colour in it are candidates: those whose least distance to the cell is
// within the smallest greatest distance of any entry to the cell. Every entry at the smallest
// distance to a colour of the cell is among them, ties included, so scanning the candidates in
// index order gives the same answer as scanning the whole table. A cell's candidates are found
// the first time a colour in it is asked for; a photo-like picture asks for a few hundred cells
// and each holds a few dozen candidates, where the whole table holds 256 entries.
class NearestColor {
public:
    // Takes the entries of `palette` (0x00RRGGBB) up to the first free one (-1).
    void Reset(const std::array<std::int32_t, 256>& palette);
    // The index for the colour of a colour word (bit 15 plays no part).
    int Find(std::uint32_t colorWord);

private:
    struct Entry {
        int channel[3]; // red, green, blue
    };
    const std::vector<std::uint8_t>& CandidatesOf(int cell);

    std::vector<Entry> entries;
    std::array<std::vector<std::uint8_t>, 512> candidates;
    std::array<bool, 512> known{};
};
