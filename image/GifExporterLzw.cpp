// The LZW encoder of the GIF writers.
//
// The string table is a hash table of 7177 slots (a prime) with double hashing, cleared at
// the start of every image and whenever code 4096 would be stored; a clear code opens the data
// and is sent again only then. A direct table of 4096 x 256 entries would find strings without
// probing, but takes 4 MiB to clear where this one takes 86 KB; at most 4090 strings are held,
// so the table stays under 57 percent full and probe chains stay short. The output is
// streamed: each sub-block's length byte is written in advance as 255 and only the last one is
// corrected at the end.
#include "GifExporter.h"

void CGifExporter::ResetEncoder() {
    tableSize = TableSize;
    pendingBits = 0;
    accumulator = 0;
    prefixCode = 0;
    suffix = 0;
    blockBytesLeft = 0;
    slot = 0;
    codeWidth = 0;
}

void CGifExporter::ClearStringTable() {
    stringPrefix.fill(-1);
    stringSuffix.fill(-1);
    stringCode.fill(-1);
}

bool CGifExporter::FindString(int prefix, int suffixIndex) {
    slot = (suffixIndex ^ (prefix << 8)) % tableSize;
    const int step = slot == 0 ? 1 : tableSize - slot;
    while (stringCode[slot] != -1) {
        if (stringPrefix[slot] == prefix && stringSuffix[slot] == suffixIndex)
            return true;
        slot -= step;
        if (slot < 0)
            slot += tableSize;
    }
    return false;
}

void CGifExporter::WriteCode(int code) {
    accumulator += code << pendingBits;
    pendingBits += codeWidth;
    while (pendingBits >= 8) {
        WriteDataByte(static_cast<std::uint8_t>(accumulator & 0xFF));
        accumulator /= 256;
        pendingBits -= 8;
    }
}

void CGifExporter::WriteDataByte(std::uint8_t byte) {
    if (--blockBytesLeft <= 0) {
        blockBytesLeft = 255;
        lengthBytePosition = output.Position();
        output.Put(255);
    }
    output.Put(byte);
}

void CGifExporter::EncodePixels(const CapturePicture& picture) {
    const int clearCode = 1 << colorDepth;
    const int endCode = clearCode + 1;
    const int firstFreeCode = clearCode + 2;
    codeWidth = colorDepth + 1;
    int codeLimit = 1 << codeWidth;
    int nextCode = firstFreeCode;
    accumulator = 0;
    pendingBits = 0;

    ClearStringTable();
    WriteCode(clearCode);
    const std::uint16_t* pixel = picture.words.data();
    const std::uint16_t* const end = pixel + picture.words.size();
    prefixCode = MapColor(*pixel++);
    for (; pixel != end; ++pixel) {
        suffix = MapColor(*pixel);
        if (FindString(prefixCode, suffix)) {
            prefixCode = stringCode[slot];
            continue;
        }
        WriteCode(prefixCode);
        const int storedCode = nextCode++;
        stringPrefix[slot] = prefixCode;
        stringSuffix[slot] = suffix;
        stringCode[slot] = storedCode;
        prefixCode = suffix;
        if (storedCode != codeLimit)
            continue;
        if (codeWidth == 12) {
            // The table is full: the string just stored goes with it.
            WriteCode(clearCode);
            ClearStringTable();
            codeWidth = colorDepth + 1;
            codeLimit = 1 << codeWidth;
            nextCode = firstFreeCode;
        } else {
            ++codeWidth;
            codeLimit *= 2;
        }
    }
    // Both at the width of the last data code, also when the limit has just been reached.
    WriteCode(prefixCode);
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
