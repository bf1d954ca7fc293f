// The LZW encoder of the GIF writers.
//
// The string table is a hash table of 7177 slots (a prime) with double hashing, cleared at
// the start of every image and whenever code 4096 would be stored; a clear code opens the data
// and is sent again only then. A direct table of 4096 x 256 entries would find strings without
// probing, but takes 2 MiB or more to clear and misses every cache; this one packs a string
// into one 32-bit slot, 28 KB in all, and holds at most 4090 strings, so it stays under 57
// percent full and probe chains stay short. Every pixel costs a lookup whose result the next
// one waits for, so the lookup's latency is the encoder's speed; a memo of the string last
// found after each code answers most of them without probing, in runs of one colour above
// all. The output is streamed: each sub-block's length byte is written in advance as 255 and
// only the last one is corrected at the end.
#include "GifExporter.h"

// The steps of the inner loop are inline: a call for each of them costs a tenth of the time.

void CGifExporter::ResetEncoder() {
    pendingBits = 0;
    accumulator = 0;
    blockBytesLeft = 0;
    slot = 0;
    codeWidth = 0;
}

void CGifExporter::ClearStringTable() {
    stringTable.fill(EmptySlot);
}

inline bool CGifExporter::FindString(int prefix, int suffixIndex) {
    // The suffix XOR the prefix times 256 is the key; the constant table size lets the
    // modulo go without a division.
    const std::uint32_t key = StringKey(prefix, suffixIndex);
    slot = static_cast<int>(key % TableSize);
    const int step = slot == 0 ? 1 : TableSize - slot;
    while (stringTable[slot] != EmptySlot) {
        if ((stringTable[slot] & 0xFFFFF) == key)
            return true;
        slot -= step;
        if (slot < 0)
            slot += TableSize;
    }
    return false;
}

inline void CGifExporter::WriteCode(int code) {
    accumulator += code << pendingBits;
    pendingBits += codeWidth;
    while (pendingBits >= 8) {
        WriteDataByte(static_cast<std::uint8_t>(accumulator & 0xFF));
        accumulator /= 256;
        pendingBits -= 8;
    }
}

inline void CGifExporter::WriteDataByte(std::uint8_t byte) {
    if (--blockBytesLeft <= 0) {
        blockBytesLeft = 255;
        lengthBytePosition = output.Position();
        output.Put(255);
    }
    output.Put(byte);
}

void CGifExporter::EncodePixels(CapturePicture& picture) {
    const int clearCode = 1 << colorDepth;
    const int endCode = clearCode + 1;
    const int firstFreeCode = clearCode + 2;
    codeWidth = colorDepth + 1;
    int codeLimit = 1 << codeWidth;
    int nextCode = firstFreeCode;
    accumulator = 0;
    pendingBits = 0;

    ClearStringTable();
    ForgetExtensions(clearCode);
    WriteCode(clearCode);
    // Every pixel is mapped first, in place and in a pass of its own, which keeps the
    // mapping's lookups out of the chain of string lookups, each waiting for the one before.
    for (std::uint16_t& word : picture.words)
        word = static_cast<std::uint16_t>(MapColor(word));
    const std::uint16_t* pixel = picture.words.data();
    const std::uint16_t* const end = pixel + picture.words.size();
    int index = *pixel++;
    int prefix = index;
    for (; pixel != end; ++pixel) {
        index = *pixel;
        if (const int known = KnownExtension(prefix, index); known >= 0) {
            prefix = known;
            continue;
        }
        if (FindString(prefix, index)) {
            const int found = StringCode(slot);
            RememberExtension(prefix, index, found);
            prefix = found;
            continue;
        }
        WriteCode(prefix);
        const int storedCode = nextCode++;
        if (storedCode == codeLimit && codeWidth == 12) {
            // The table is full: it is cleared, and the string that would take code 4096 goes
            // with it.
            WriteCode(clearCode);
            ClearStringTable();
            ForgetExtensions(clearCode);
            codeWidth = colorDepth + 1;
            codeLimit = 1 << codeWidth;
            nextCode = firstFreeCode;
            prefix = index;
            continue;
        }
        stringTable[slot] = static_cast<std::uint32_t>(storedCode) << 20 | StringKey(prefix, index);
        lastExtension[static_cast<std::size_t>(storedCode)] = NoExtension;
        RememberExtension(prefix, index, storedCode);
        prefix = index;
        if (storedCode == codeLimit) {
            ++codeWidth;
            codeLimit *= 2;
        }
    }
    // Both at the width of the last data code, also when the limit has just been reached.
    WriteCode(prefix);
    WriteCode(endCode);
    FlushBits();
    WriteBlockTerminator();
}

void CGifExporter::FlushBits() {
    if (pendingBits == 0)
        return;
    const int bitsBefore = pendingBits;
    WriteCode(0);
    if (bitsBefore + codeWidth < 8) {
        WriteDataByte(static_cast<std::uint8_t>(accumulator & 0xFF));
        accumulator = 0;
        pendingBits = 0;
    }
}

void CGifExporter::WriteBlockTerminator() {
    if (blockBytesLeft == 1) {
        // The last sub-block is full: the terminator follows it and its length stays 255.
        output.Put(0x00);
        blockBytesLeft = 0;
        return;
    }
    WriteDataByte(0x00);
}

void CGifExporter::CorrectLastBlockLength() {
    const auto length = static_cast<std::uint8_t>(255 - blockBytesLeft);
    output.Patch(lengthBytePosition, &length, 1);
}
