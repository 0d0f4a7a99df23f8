#include "pipeline/out_of_space.h"

#include "common/sandbox.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// An error counts as a full disk when it says so; an input/output error only when the disk is
// nearly full too (the sandbox's disk is not), and other errors never.
TEST(OutOfSpaceTest, TellsAFullDiskFromOtherFailures) {
    Sandbox box;
    const struct {
        std::error_code error;
        bool outOfSpace;
    } cases[] = {
        {std::error_code(ENOSPC, std::generic_category()), true},
        {std::error_code(EDQUOT, std::system_category()), true},
        {std::error_code(EIO, std::generic_category()), false},
        {std::error_code(ENOENT, std::generic_category()), false},
        {std::error_code(ENOSPC, std::iostream_category()), false},
        {std::error_code(), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsOutOfSpace(c.error, box.Path()), c.outOfSpace) << c.error.message();
        EXPECT_EQ(NoteIfOutOfSpace(c.error, box.Path()), c.outOfSpace) << c.error.message();
        EXPECT_EQ(TakeOutOfSpace(), c.outOfSpace) << c.error.message();
        EXPECT_FALSE(TakeOutOfSpace());  // taking the note clears it
    }
}

}  // namespace
