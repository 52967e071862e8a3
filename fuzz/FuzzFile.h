// The fuzz input as a file, for readers that take a file name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace velmora {

// One file per process in the temporary folder, rewritten for every input.
inline const std::string& FuzzFileName() {
    static const std::string name = [] {
        const char* dir = std::getenv("TMPDIR");
        return std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/velmora-fuzz-" +
               std::to_string(getpid());
    }();
    return name;
}

// Writes the input to FuzzFileName(); aborts when it cannot, since every later
// result would be meaningless.
inline const std::string& WriteFuzzFile(const uint8_t* data, size_t size) {
    const std::string& name = FuzzFileName();
    FILE* f = std::fopen(name.c_str(), "wb");
    if (f == nullptr || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0) std::abort();
    return name;
}

} // namespace velmora
