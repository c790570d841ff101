// Data files through stdio, with DOS-style error numbers.
#include "platform/files.h"

#include <cerrno>
#include <string>
#include <sys/stat.h>

#include "platform/program_end.h"

void RunTimeError(uint16_t code) {
    FatalExit("Runtime error " + std::to_string(code), code);
}

DataFile::~DataFile() {
    Close();
}

uint16_t OpenErrorNumber(const char* name, int errnoValue) {
    switch (errnoValue) {
    case EACCES:
    case EPERM:
    case EISDIR:
        return RunTime::kAccessDenied;
    case ENOTDIR:
        return RunTime::kPathNotFound;
    case ENOENT: {
        // A missing folder on the way is "path not found", a missing file in an existing
        // folder "file not found".
        std::string path(name);
        const auto slash = path.find_last_of('/');
        // A name with no folder part, or one directly under the root, is taken to have an existing
        // folder. For a missing data/x.pak, data is checked: if it is missing or not a folder the
        // result is 3, otherwise 2.
        if (slash != std::string::npos && slash > 0) {
            struct stat info {};
            if (stat(path.substr(0, slash).c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
                return RunTime::kPathNotFound;
            }
        }
        return RunTime::kFileNotFound;
    }
    // Any other errno value is reported as file not found.
    default:
        return RunTime::kFileNotFound;
    }
}

uint16_t DataFile::Open(const char* name) {
    // Reopening releases the previous file first, and a failed open leaves the object closed.
    Close();
    struct stat info {};
    // stat is called first, so a folder gets 5 whatever fopen would do with it.
    if (stat(name, &info) == 0 && S_ISDIR(info.st_mode)) {
        return RunTime::kAccessDenied; // a folder cannot be opened as a file
    }
    // errno is cleared so that a failure which leaves it at 0 maps through the default case to 2.
    errno = 0;
    file_ = std::fopen(name, "rb");
    if (file_ == nullptr) {
        return OpenErrorNumber(name, errno);
    }
    return 0;
}

size_t DataFile::Read(void* buffer, size_t count) {
    // A closed file or a zero count returns 0 without calling fread.
    if (file_ == nullptr || count == 0) {
        return 0;
    }
    return std::fread(buffer, 1, count, file_);
}

bool DataFile::ReadFailed() const {
    return file_ != nullptr && std::ferror(file_) != 0;
}

bool DataFile::Seek(uint32_t offset) {
    // fseek may succeed past the end of the file, so true does not mean the offset lies inside it.
    return file_ != nullptr && std::fseek(file_, static_cast<long>(offset), SEEK_SET) == 0;
}

bool DataFile::ReadByte(uint8_t& byte) {
    return Read(&byte, 1) == 1;
}

void DataFile::Close() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
}
