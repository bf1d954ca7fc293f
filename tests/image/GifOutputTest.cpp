#include "GifOutput.h"

#include "ImageFixtures.h"

#include <cstdio>
#include <gtest/gtest.h>

namespace {

// Writes "0123456789" through an output of `capacity` bytes, patches `size` bytes at `offset`
// with 'x', and returns the file.
Bytes PatchedFile(std::size_t capacity, std::int64_t offset, std::size_t size) {
    TempFolder dir;
    const std::string path = dir.File("out");
    std::FILE* file = std::fopen(path.c_str(), "wb+");
    GifOutput output(capacity);
    output.Attach(file, 0);
    output.Write("0123456789", 10);
    const std::string patch(size, 'x');
    output.Patch(offset, patch.data(), size);
    EXPECT_EQ(output.Position(), 10);
    EXPECT_TRUE(output.Detach());
    std::fclose(file);
    return ReadFile(path);
}

TEST(GifOutput, PatchesBytesInTheBufferAndInTheFile) {
    struct Case {
        std::size_t capacity;
        std::int64_t offset;
        std::size_t size;
        const char* expected;
    };
    const Case cases[] = {
        {64, 3, 2, "012xx56789"}, // still buffered
        {4, 1, 2, "0xx3456789"},  // flushed long ago
        {4, 6, 3, "012345xxx9"},  // partly flushed, partly buffered
        {4, 8, 2, "01234567xx"},  // in the buffer after flushes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        const std::string expected = c.expected;
        EXPECT_EQ(PatchedFile(c.capacity, c.offset, c.size),
                  Bytes(expected.begin(), expected.end()));
    }
}

TEST(GifOutput, KeepsAWriteErrorToTheEnd) {
    TempFolder dir;
    const std::string path = dir.File("out");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::setvbuf(file, nullptr, _IONBF, 0); // as the writers open their files
    GifOutput output(4);
    output.Attach(file, 0);
    {
        FileSizeLimit limit(6);
        output.Write("0123456789", 10);
        output.Flush();
    }
    EXPECT_TRUE(output.Failed());
    output.Write("ab", 2);
    EXPECT_FALSE(output.Detach());
    std::fclose(file);
}

} // namespace
