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
// all. The picture comes a row at a time; the strings run on across rows. Each data sub-block
// is filled in a buffer of its own and written when full, so that its length is known.
#include "GifExporter.h"

// The steps of the inner loop are inline: a call for each of them costs a tenth of the time.

void CGifExporter::ResetEncoder() {
    pendingBits = 0;
    accumulator = 0;
    subBlockBytes = 0;
    slot = 0;
    codeWidth = 0;
    prefix = -1;
}

void CGifExporter::ClearStringTable() {
    stringTable.fill(EmptySlot);
}

inline bool CGifExporter::FindString(int prefixCode, int suffixIndex) {
    // The suffix XOR the prefix times 256 is the key; the constant table size lets the
    // modulo go without a division.
    const std::uint32_t key = StringKey(prefixCode, suffixIndex);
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
    subBlock[subBlockBytes++] = byte;
    if (subBlockBytes == subBlock.size())
        WriteSubBlock();
}

void CGifExporter::WriteSubBlock() {
    output.Put(static_cast<std::uint8_t>(subBlockBytes));
    output.Write(subBlock.data(), subBlockBytes);
    subBlockBytes = 0;
}

void CGifExporter::BeginPixels() {
    const int clearCode = 1 << colorDepth;
    codeWidth = colorDepth + 1;
    codeLimit = 1 << codeWidth;
    nextCode = clearCode + 2;
    accumulator = 0;
    pendingBits = 0;
    prefix = -1;
    ClearStringTable();
    ForgetExtensions(clearCode);
    WriteCode(clearCode);
}

void CGifExporter::EncodeRow(const std::uint8_t* pixel, std::size_t count) {
    const std::uint8_t* const end = pixel + count;
    if (pixel == end)
        return;
    const int clearCode = 1 << colorDepth;
    const int firstFreeCode = clearCode + 2;
    // The state lives in locals for the loop, which keeps it in registers.
    int matched = prefix >= 0 ? prefix : *pixel++;
    int next = nextCode;
    int limit = codeLimit;
    for (; pixel != end; ++pixel) {
        const int index = *pixel;
        if (const int known = KnownExtension(matched, index); known >= 0) {
            matched = known;
            continue;
        }
        if (FindString(matched, index)) {
            const int found = StringCode(slot);
            RememberExtension(matched, index, found);
            matched = found;
            continue;
        }
        WriteCode(matched);
        const int storedCode = next++;
        if (storedCode == limit && codeWidth == 12) {
            // The table is full: it is cleared, and the string that would take code 4096 goes
            // with it.
            WriteCode(clearCode);
            ClearStringTable();
            ForgetExtensions(clearCode);
            codeWidth = colorDepth + 1;
            limit = 1 << codeWidth;
            next = firstFreeCode;
            matched = index;
            continue;
        }
        stringTable[slot] =
            static_cast<std::uint32_t>(storedCode) << 20 | StringKey(matched, index);
        lastExtension[static_cast<std::size_t>(storedCode)] = NoExtension;
        RememberExtension(matched, index, storedCode);
        matched = index;
        if (storedCode == limit) {
            ++codeWidth;
            limit *= 2;
        }
    }
    prefix = matched;
    nextCode = next;
    codeLimit = limit;
}

void CGifExporter::EndPixels() {
    // Both at the width of the last data code, also when the limit has just been reached.
    WriteCode(prefix);
    WriteCode((1 << colorDepth) + 1); // end code
    FlushBits();
    // The last sub-block, unless the one before it was full, then the block terminator.
    if (subBlockBytes > 0)
        WriteSubBlock();
    output.Put(0x00);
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
