/*
 * Rebuilds the pictures of a GIF as 15-bit colour words, one frame on top of the other. Begin
 * accepts only headers of the shape the frame export writes and prepares the decoder; once the
 * decoder is complete, End paints the decoded indexes over the picture through the frame's table.
 * RowIndexes goes the other way, from picture words to indexes of the current table. The indexes
 * buffer is shared between decoding and Workspace.
 */
#include "FrameCompositor.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int NoWord = -1;

// The 5-bit channel value whose expansion is `c`, or NoWord.
constexpr std::array<std::int8_t, 256> MakeChannelWords() {
    std::array<std::int8_t, 256> words{};
    words.fill(NoWord);
    for (int v = 0; v < 32; ++v) {
        // Expansions lie at least 8 apart, so no two values share a slot: 1 gives 8, 2 gives 16,
        // 31 gives 255. A byte between them, such as 9, keeps NoWord.
        words[static_cast<std::size_t>(v * 255 / 31)] = static_cast<std::int8_t>(v);
    }
    return words;
}

constexpr std::array<std::int8_t, 256> ChannelWords = MakeChannelWords();

int Word16(const std::uint8_t* bytes) {
    return bytes[0] | (bytes[1] << 8);
}

} // namespace

// On false, the words before the offending entry have already been written.
bool TableWords(const std::uint8_t* table, std::size_t entries, std::uint16_t* words) {
    for (std::size_t i = 0; i < entries; ++i, table += 3) {
        const int red = ChannelWords[table[0]];
        const int green = ChannelWords[table[1]];
        const int blue = ChannelWords[table[2]];
        if (red == NoWord || green == NoWord || blue == NoWord) {
            return false;
        }
        words[i] = static_cast<std::uint16_t>(red << 10 | green << 5 | blue);
    }
    return true;
}

// Fills frame before judging it, but leaves the picture alone: that changes only in End.
bool FrameCompositor::Begin(const std::uint8_t* control, const std::uint8_t* descriptor,
                            const std::uint8_t* table, int minimumCodeSize) {
    const std::uint8_t controlFlags = control[3];
    const std::uint8_t descriptorFlags = descriptor[9];
    frame.left = Word16(descriptor + 1);
    frame.top = Word16(descriptor + 3);
    frame.width = Word16(descriptor + 5);
    frame.height = Word16(descriptor + 7);
    // The low three bits hold the depth less one: 7 means 8 bits, a table of 256 entries.
    frame.depth = (descriptorFlags & 7) + 1;
    frame.changedPart = (controlFlags >> 2 & 7) == 1;
    frame.transparent = (controlFlags & 1) != 0 ? control[6] : -1;
    // The frame export writes a local colour table, no interlacing, and a whole frame at the
    // top left without transparency.
    const bool written =
        control[0] == 0x21 && control[1] == 0xF9 && control[2] == 4 && descriptor[0] == 0x2C &&
        (descriptorFlags & 0xC0) == 0x80 && (controlFlags >> 2 & 7) <= 1 && frame.width > 0 &&
        frame.height > 0 && minimumCodeSize == frame.depth &&
        (frame.changedPart || (frame.left == 0 && frame.top == 0 && frame.transparent < 0));
    // A changed part needs a picture to lie on and must stay inside it, since End writes its rows
    // without further bounds checks. A whole frame may bring a new size.
    const bool fits = !frame.changedPart || (HasPicture() && frame.left + frame.width <= width &&
                                             frame.top + frame.height <= height);
    const std::size_t entries = std::size_t{1} << frame.depth;
    if (!written || !fits || !TableWords(table, entries, frameWords.data())) {
        return false;
    }
    indexOfWordReady = false;
    return decoder.Begin(minimumCodeSize, indexes, frame.PixelCount());
}

bool FrameCompositor::End() {
    if (!decoder.Complete()) {
        return false;
    }
    // A whole frame of the same size reuses the picture, as it has no transparency and so
    // overwrites each pixel. A changed part keeps what lies around it.
    if (!frame.changedPart && (frame.width != width || frame.height != height)) {
        width = frame.width;
        height = frame.height;
        picture.assign(frame.PixelCount(), 0);
    }
    const std::uint8_t* from = indexes.data();
    for (int y = 0; y < frame.height; ++y) {
        std::uint16_t* to =
            picture.data() +
            static_cast<std::size_t>(frame.top + y) * static_cast<std::size_t>(width) +
            static_cast<std::size_t>(frame.left);
        if (frame.transparent < 0) {
            for (int x = 0; x < frame.width; ++x) {
                to[x] = frameWords[from[x]];
            }
        } else {
            PaintOpaque(from, to, frame.width);
        }
        from += frame.width;
    }
    return true;
}

// Needs a transparent index of 0 or more. Index 5 gives eight bytes of 05, equal in either byte
// order. A fully transparent row of 45 pixels goes in steps of 32, 8 and 5, the last pixel by
// pixel.
void FrameCompositor::PaintOpaque(const std::uint8_t* from, std::uint16_t* to, int count) const {
    // Most of a changed part is transparent, in long runs: they are passed over eight
    // pixels at a time.
    const std::uint64_t transparentBytes =
        0x0101010101010101ull * static_cast<std::uint64_t>(frame.transparent);
    int x = 0;
    while (x < count) {
        if (x + 32 <= count) {
            std::uint64_t words[4];
            std::memcpy(words, from + x, sizeof words);
            if (((words[0] ^ transparentBytes) | (words[1] ^ transparentBytes) |
                 (words[2] ^ transparentBytes) | (words[3] ^ transparentBytes)) == 0) {
                x += 32;
                continue;
            }
        }
        if (x + 8 <= count) {
            std::uint64_t eight = 0;
            std::memcpy(&eight, from + x, sizeof eight);
            if (eight == transparentBytes) {
                x += 8;
                continue;
            }
        }
        const int end = std::min(x + 8, count);
        for (; x < end; ++x) {
            const std::uint8_t index = from[x];
            to[x] = index != frame.transparent ? frameWords[index] : to[x];
        }
    }
}

// With both sides at 0 no changed part fits, so the next frame Begin accepts must be a whole one.
void FrameCompositor::Clear() {
    width = 0;
    height = 0;
    picture.clear();
}

void FrameCompositor::PrepareIndexOfWord() {
    indexOfWord.assign(32768, NoWord);
    // The first entry of a colour, as the frame export's mapping gives it.
    for (int i = (1 << frame.depth) - 1; i >= 0; --i) {
        // Running downwards lets the lowest index win: if entries 3 and 7 share a colour, 3
        // overwrites 7.
        indexOfWord[frameWords[static_cast<std::size_t>(i)]] = static_cast<std::int16_t>(i);
    }
    indexOfWordReady = true;
}

// The index table is built once per frame, on first use. False means that the row holds a colour
// the current table lacks, perhaps left by an earlier frame.
bool FrameCompositor::RowIndexes(int y, std::uint8_t* rowIndexes) {
    if (!indexOfWordReady) {
        PrepareIndexOfWord();
    }
    const std::uint16_t* words = Row(y);
    for (int x = 0; x < width; ++x) {
        const int index = indexOfWord[words[x]];
        if (index < 0) {
            return false;
        }
        rowIndexes[x] = static_cast<std::uint8_t>(index);
    }
    return true;
}

// Borrows the decoder's buffer, so what is written here replaces the decoded indexes: use it after
// End and before the next Begin.
std::uint8_t* FrameCompositor::Workspace(std::size_t size) {
    indexes.resize(size);
    return indexes.data();
}
