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
    codeBits = CodeBits{};
    prefix = -1;
}

void CGifExporter::ClearStringTable() {
    stringTable.fill(EmptySlot);
}

inline bool CGifExporter::FindString(int prefixCode, int suffixIndex, int& slot) const {
    // The suffix XOR the prefix times 256 is the key; the constant table size lets the
    // modulo go without a division.
    const std::uint32_t key = StringKey(prefixCode, suffixIndex);
    slot = static_cast<int>(key % TableSize);
    const int step = slot == 0 ? 1 : TableSize - slot;
    while (stringTable[slot] != EmptySlot) {
        if ((stringTable[slot] & 0xFFFFF) == key) {
            return true;
        }
        slot -= step;
        if (slot < 0) {
            slot += TableSize;
        }
    }
    return false;
}

inline void CGifExporter::WriteCode(CodeBits& bits, int code) {
    bits.accumulator |= static_cast<std::uint32_t>(code) << bits.pendingBits;
    bits.pendingBits += bits.codeWidth;
    while (bits.pendingBits >= 8) {
        WriteDataByte(bits, static_cast<std::uint8_t>(bits.accumulator & 0xFF));
        bits.accumulator >>= 8;
        bits.pendingBits -= 8;
    }
}

inline void CGifExporter::WriteDataByte(CodeBits& bits, std::uint8_t byte) {
    subBlock[bits.subBlockBytes++] = byte;
    if (bits.subBlockBytes == subBlock.size()) {
        WriteSubBlock(subBlock.size());
        bits.subBlockBytes = 0;
    }
}

void CGifExporter::WriteSubBlock(std::size_t size) {
    output.Put(static_cast<std::uint8_t>(size));
    output.Write(subBlock.data(), size);
}

void CGifExporter::BeginPixels() {
    const int clearCode = 1 << colorDepth;
    codeBits = CodeBits{};
    codeBits.codeWidth = colorDepth + 1;
    codeLimit = 1 << codeBits.codeWidth;
    nextCode = clearCode + 2;
    prefix = -1;
    ClearStringTable();
    ForgetExtensions(clearCode);
    WriteCode(codeBits, clearCode);
}

void CGifExporter::EncodeRow(const std::uint8_t* pixel, std::size_t count) {
    const std::uint8_t* const end = pixel + count;
    if (pixel == end) {
        return;
    }
    const int clearCode = 1 << colorDepth;
    const int firstFreeCode = clearCode + 2;
    // The state lives in locals for the loop, which keeps it in registers.
    CodeBits bits = codeBits;
    int matched = prefix >= 0 ? prefix : *pixel++;
    int next = nextCode;
    int limit = codeLimit;
    int slot = 0;
    for (; pixel != end; ++pixel) {
        const int index = *pixel;
        if (const int known = KnownExtension(matched, index); known >= 0) {
            matched = known;
            continue;
        }
        if (FindString(matched, index, slot)) {
            const int found = StringCode(slot);
            RememberExtension(matched, index, found);
            matched = found;
            continue;
        }
        WriteCode(bits, matched);
        const int storedCode = next++;
        if (storedCode == limit && bits.codeWidth == 12) {
            // The table is full: it is cleared, and the string that would take code 4096 goes
            // with it.
            WriteCode(bits, clearCode);
            ClearStringTable();
            ForgetExtensions(clearCode);
            bits.codeWidth = colorDepth + 1;
            limit = 1 << bits.codeWidth;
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
            ++bits.codeWidth;
            limit *= 2;
        }
    }
    codeBits = bits;
    prefix = matched;
    nextCode = next;
    codeLimit = limit;
}

void CGifExporter::EndPixels() {
    // Both at the width of the last data code, also when the limit has just been reached.
    WriteCode(codeBits, prefix);
    WriteCode(codeBits, (1 << colorDepth) + 1); // end code
    FlushBits();
    // The last sub-block, unless the one before it was full, then the block terminator.
    if (codeBits.subBlockBytes > 0) {
        WriteSubBlock(codeBits.subBlockBytes);
    }
    output.Put(0x00);
}

void CGifExporter::FlushBits() {
    if (codeBits.pendingBits == 0) {
        return;
    }
    const int bitsBefore = codeBits.pendingBits;
    WriteCode(codeBits, 0);
    if (bitsBefore + codeBits.codeWidth < 8) {
        WriteDataByte(codeBits, static_cast<std::uint8_t>(codeBits.accumulator & 0xFF));
        codeBits.accumulator = 0;
        codeBits.pendingBits = 0;
    }
}
