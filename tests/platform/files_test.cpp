// Data files: the run-time error numbers of a failed open, reads that stop at the end of
// the file, and RunTimeError ending the program with its number as the exit code.
#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

#include "platform/files.h"
#include "platform/memory.h"
#include "platform/program_end.h"
#include "support/fixture_songs.h"

namespace {

TEST(DataFile, OpenGivesTheRunTimeErrorNumbers) {
    fixture::TempDir dir;
    std::ofstream(dir.File("data.bin"), std::ios::binary) << "abc";
    std::filesystem::create_directory(dir.Path() / "folder");
    struct Case {
        const char* what;
        std::string name;
        uint16_t error;
    };
    // Expected numbers: 0 when the open succeeds, 2 for a missing file, 3 when a folder on the way
    // is missing or is really a file, and 5 when the name is a folder.
    const Case cases[] = {
        {"a file that is there", dir.File("data.bin"), 0},
        {"a missing file in a folder that is there", dir.File("missing.dat"), 2},
        {"a missing file without a folder", "surely-missing-file.dat", 2},
        {"a folder on the way that is missing", dir.File("nowhere/data.bin"), 3},
        {"a file used as a folder", dir.File("data.bin/inner.dat"), 3},
        {"a folder opened as a file", dir.File("folder"), 5},
    };
    for (const Case& c : cases) {
        DataFile file;
        EXPECT_EQ(file.Open(c.name.c_str()), c.error) << c.what;
        // IsOpen follows the number: it is true only when Open returned 0.
        EXPECT_EQ(file.IsOpen(), c.error == 0) << c.what;
    }
}

TEST(DataFile, AFileWithoutReadPermissionIsAccessDenied) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root reads every file";
    }
    fixture::TempDir dir;
    const std::string name = dir.File("locked.dat");
    std::ofstream(name) << "x";
    // With every permission removed, only the owner's rights could allow a read, and root ignores
    // them, which is why the test is skipped for root.
    std::filesystem::permissions(name, std::filesystem::perms::none);
    DataFile file;
    EXPECT_EQ(file.Open(name.c_str()), 5);
}

// Trace over "abcdef": the first Read takes "abcd", a Read of 8 gets only "ef", and ReadByte then
// finds nothing. Seek(1) makes the next byte 'b'. After Close, Read returns 0.
TEST(DataFile, ReadsStopAtTheEndOfTheFile) {
    fixture::TempDir dir;
    std::ofstream(dir.File("data.bin"), std::ios::binary) << "abcdef";
    DataFile file;
    ASSERT_EQ(file.Open(dir.File("data.bin").c_str()), 0);
    char buffer[8] = {};
    EXPECT_EQ(file.Read(buffer, 4), 4U);
    EXPECT_EQ(std::string(buffer, 4), "abcd");
    EXPECT_EQ(file.Read(buffer, 8), 2U); // only two bytes left
    uint8_t byte = 0;
    EXPECT_FALSE(file.ReadByte(byte));
    EXPECT_FALSE(file.ReadFailed()); // the end of the file is no failure
    ASSERT_TRUE(file.Seek(1));
    ASSERT_TRUE(file.ReadByte(byte));
    EXPECT_EQ(byte, 'b');
    file.Close();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.Read(buffer, 1), 0U);
}

TEST(DataFile, AReadThatFailsIsToldFromTheEndOfTheFile) {
    // The process's own memory opens as a file, but its first page is never mapped, so
    // reading it from the start fails.
    DataFile file;
    ASSERT_EQ(file.Open("/proc/self/mem"), 0);
    char buffer[16] = {};
    // A count of 0 alone would look like the end of the file; ReadFailed is what tells this case
    // from that one.
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 0U);
    EXPECT_TRUE(file.ReadFailed());
}

TEST(RunTimeError, EndsTheProgramWithItsNumberAsTheExitCode) {
    for (const uint16_t code :
         {uint16_t{2}, uint16_t{3}, uint16_t{5}, uint16_t{100}, uint16_t{106}}) {
        int exitCode = -1;
        testing::internal::CaptureStdout();
        try {
            // RunTimeError throws ProgramEnd instead of leaving the process, so the catch can read
            // the exit code; capture starts before the call so that the printed line is caught.
            RunTimeError(code);
        } catch (const ProgramEnd& end) {
            exitCode = end.exitCode;
        }
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(exitCode, code);
        EXPECT_EQ(printed, "Runtime error " + std::to_string(code) + "\n");
    }
}

TEST(LargestFreeBlock, ReadsTheStandInVariable) {
    struct Case {
        const char* value; // nullptr: not set
        uint32_t bytes;
    };
    // Unset or empty gives UINT32_MAX, and so does a number too large for 32 bits. Plain digits
    // give their value, and any other text, even digits followed by a unit, gives 0.
    const Case cases[] = {
        {nullptr, UINT32_MAX},
        {"", UINT32_MAX},
        {"420000", 420000},
        {"419999", 419999},
        {"0", 0},
        {"lots", 0},
        {"420000kb", 0},
        {"99999999999", UINT32_MAX},
    };
    for (const Case& c : cases) {
        if (c.value == nullptr) {
            unsetenv("INTRO_BASE_MEMORY");
        } else {
            setenv("INTRO_BASE_MEMORY", c.value, 1);
        }
        EXPECT_EQ(LargestFreeBlock(), c.bytes) << (c.value ? c.value : "(unset)");
    }
    // The variable is cleared again so that later tests in the process do not inherit the last
    // case's value.
    unsetenv("INTRO_BASE_MEMORY");
}

} // namespace
