#pragma once

#include "LzwDecoder.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// The colour words (5 bits a channel, as the census forms them) of a colour table of
// `entries` RGB triples; false when a colour is not the expansion of a colour word, which no
// table of the GIF writers holds.
bool TableWords(const std::uint8_t* table, std::size_t entries, std::uint16_t* words);

// A frame as its graphic control extension and image descriptor lay it out.
struct FrameLayout {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int depth = 0;            // bits of the local colour table
    bool changedPart = false; // drawn over the picture before it ("do not dispose")
    int transparent = -1;     // the transparent index; -1 for none
    std::size_t PixelCount() const {
        return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    }
};

// The picture a viewer shows after each frame of an animation, within the size of that
// frame, built by decoding the frames in order. A whole frame (no disposal given) starts the
// picture anew at its own size; a changed part is drawn over it, its transparent pixels
// leaving what was there. The picture is held as colour words, 2 bytes a pixel, so that
// pixels of frames with different colour tables compare directly.
class FrameCompositor {
public:
    // Starts decoding a frame from its graphic control extension (8 bytes), image descriptor
    // (10 bytes) and colour table; false when the frame is not one the frame export writes
    // or a changed part does not lie within the picture before it.
    bool Begin(const std::uint8_t* control, const std::uint8_t* descriptor,
               const std::uint8_t* table, int minimumCodeSize);
    bool Feed(const std::uint8_t* data, std::size_t size) { return decoder.Feed(data, size); }
    // Draws the decoded frame into the picture; false when its data were incomplete.
    bool End();

    // Forgets the picture: the next frame must be whole.
    void Clear();
    bool HasPicture() const { return width > 0; }
    int Width() const { return width; }
    int Height() const { return height; }
    const std::uint16_t* Row(int y) const {
        return picture.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    }
    const FrameLayout& Frame() const { return frame; }
    // Row `y` of the picture as indexes of the last frame's colour table; false when a colour
    // of it is not in that table.
    bool RowIndexes(int y, std::uint8_t* indexes);

    // `size` bytes of working space, shared with the frame decoding (valid until Begin).
    std::uint8_t* Workspace(std::size_t size);

private:
    void PrepareIndexOfWord();
    // Draws the pixels of `count` indexes that are not transparent.
    void PaintOpaque(const std::uint8_t* from, std::uint16_t* to, int count) const;

    int width = 0;
    int height = 0;
    std::vector<std::uint16_t> picture; // width * height colour words, row by row
    FrameLayout frame;
    std::array<std::uint16_t, 256> frameWords{};
    std::vector<std::uint8_t> indexes; // the decoded frame
    LzwDecoder decoder;
    std::vector<std::int16_t> indexOfWord; // for RowIndexes; empty until needed
    bool indexOfWordReady = false;
};
