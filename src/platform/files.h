// Data file access for the loaders, with the run-time library's error numbers.
// Opening or reading a file maps the operating system's errors to the numbers that the
// loaders report (2 file not found, 3 path not found, 5 access denied, 100 disk read error:
// a read that failed or came short of what the file's counts promise).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace RunTime {
inline constexpr uint16_t kFileNotFound = 2;
inline constexpr uint16_t kPathNotFound = 3;
inline constexpr uint16_t kAccessDenied = 5;
inline constexpr uint16_t kReadPastEnd = 100;
inline constexpr uint16_t kDiskReadError = 100; // the same number, for a read that failed
inline constexpr uint16_t kInvalidNumericFormat = 106;
inline constexpr uint16_t kRangeCheck = 201;
} // namespace RunTime

// Ends the program with a run-time error report ("Runtime error N") and exit code N,
// after stopping the sound and returning to text mode.
[[noreturn]] void RunTimeError(uint16_t code);

// A data file opened for reading. Closed when it goes out of scope.
class DataFile {
  public:
    DataFile() = default;
    DataFile(const DataFile&) = delete;
    DataFile& operator=(const DataFile&) = delete;
    ~DataFile();

    // Opens the named file; returns 0 or the run-time error number.
    uint16_t Open(const char* name);
    bool IsOpen() const { return file_ != nullptr; }
    // Reads up to count bytes; returns how many were read (fewer at the end of the file,
    // or when the read failed).
    size_t Read(void* buffer, size_t count);
    // True once a read has failed, as opposed to having reached the end of the file.
    bool ReadFailed() const;
    // Moves to an absolute offset; false if that is not possible.
    bool Seek(uint32_t offset);
    // Reads one byte; false at the end of the file.
    bool ReadByte(uint8_t& byte);
    void Close();

  private:
    std::FILE* file_ = nullptr;
};

// The error number for the errno value left by a failed open of name.
uint16_t OpenErrorNumber(const char* name, int errnoValue);
