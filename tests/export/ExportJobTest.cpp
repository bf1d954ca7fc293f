#include "ExportJob.h"

#include <gtest/gtest.h>

namespace {

TEST(ExportJob, DepthForColorCount) {
    const std::pair<std::size_t, int> cases[] = {
        {0, 2},  {4, 2},  {5, 3},  {8, 3},   {9, 4},   {16, 4},  {17, 5},  {32, 5},
        {33, 6}, {64, 6}, {65, 7}, {128, 7}, {129, 8}, {256, 8}, {257, 8}, {32768, 8},
    };
    for (const auto& [count, bits] : cases) {
        EXPECT_EQ(DepthForColorCount(count), bits) << count;
    }
}

TEST(ExportJob, ListPositionsGiveTheirDepthAndAutoDetectFollowsTheColours) {
    struct Case {
        int index;
        std::size_t colors;
        int bits;
    };
    const Case cases[] = {
        {0, 256, 2}, {6, 3, 8},    {3, 1000, 5}, {7, 5, 3},
        {7, 256, 8}, {7, 1000, 8}, {-1, 5, 3},   {-1, 1000, 8},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ColorDepth(c.index, c.colors), c.bits) << c.index << " " << c.colors;
    }
}

TEST(ExportJob, RunStatesAreTheStoredValues) {
    EXPECT_EQ(RoutineIdle, 0);
    EXPECT_EQ(RoutineStarting, -922);
    EXPECT_EQ(RoutineRunning, -1);
    EXPECT_EQ(RoutineStopRequested, 1);
    ExportJob job;
    static_assert(sizeof(job.routineState) == 4);
    EXPECT_EQ(job.routineState.load(), RoutineIdle);
}

} // namespace
