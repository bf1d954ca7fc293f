#include "NearestColor.h"

#include <algorithm>
#include <climits>

namespace {

int Expand(int channel5) {
    return channel5 * 255 / 31;
}

int Channel5(std::uint32_t word, int channel) {
    return static_cast<int>(word >> (10 - 5 * channel)) & 31;
}

int CellOf(std::uint32_t word) {
    return (Channel5(word, 0) >> 2) << 6 | (Channel5(word, 1) >> 2) << 3 | (Channel5(word, 2) >> 2);
}

} // namespace

void NearestColor::Reset(const std::array<std::int32_t, 256>& palette) {
    entries.clear();
    for (std::size_t i = 0; i < palette.size() && palette[i] != -1; ++i) {
        entries.push_back({{palette[i] >> 16 & 0xFF, palette[i] >> 8 & 0xFF, palette[i] & 0xFF}});
    }
    known.fill(false);
}

int NearestColor::Find(std::uint32_t colorWord) {
    int channel[3];
    for (int c = 0; c < 3; ++c) {
        channel[c] = Expand(Channel5(colorWord, c));
    }
    int best = 0;
    int bestDistance = INT_MAX;
    for (const std::uint8_t index : CandidatesOf(CellOf(colorWord))) {
        const Entry& entry = entries[index];
        int distance = 0;
        for (int c = 0; c < 3; ++c) {
            distance += (channel[c] - entry.channel[c]) * (channel[c] - entry.channel[c]);
        }
        if (distance < bestDistance) {
            bestDistance = distance;
            best = index;
        }
    }
    return best;
}

const std::vector<std::uint8_t>& NearestColor::CandidatesOf(int cell) {
    std::vector<std::uint8_t>& list = candidates[static_cast<std::size_t>(cell)];
    if (known[static_cast<std::size_t>(cell)]) {
        return list;
    }
    // The cell's box in 8-bit channels, per channel: from its lowest to its highest word.
    int low[3], high[3];
    for (int c = 0; c < 3; ++c) {
        const int first5 = (cell >> (6 - 3 * c) & 7) * 4;
        low[c] = Expand(first5);
        high[c] = Expand(first5 + 3);
    }
    std::vector<int> least(entries.size());
    int boundOfNearest = INT_MAX;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        int nearest = 0, farthest = 0;
        for (int c = 0; c < 3; ++c) {
            const int v = entries[i].channel[c];
            const int inside = v < low[c] ? low[c] - v : (v > high[c] ? v - high[c] : 0);
            const int outside = std::max(v - low[c], high[c] - v);
            nearest += inside * inside;
            farthest += outside * outside;
        }
        least[i] = nearest;
        boundOfNearest = std::min(boundOfNearest, farthest);
    }
    list.clear();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (least[i] <= boundOfNearest) {
            list.push_back(static_cast<std::uint8_t>(i));
        }
    }
    known[static_cast<std::size_t>(cell)] = true;
    return list;
}
