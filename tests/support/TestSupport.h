// Helpers the test programs share: byte strings, a fresh folder per test, a
// file size limit, and pictures.
#pragma once

#include "engine/Block.h"
#include "engine/EventPacket.h"
#include "engine/MyStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace velmora::test {

using Bytes = std::vector<uint8_t>;

inline Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const auto& b : parts) all.insert(all.end(), b.begin(), b.end());
    return all;
}

// What a memory stream holds.
inline Bytes Content(const TMyMemory& m) {
    return Bytes(m.GetData(), m.GetData() + m.Size);
}

inline Bytes Content(const TEventPacket& p) {
    return Content(p.Stream);
}

// Keeps an environment variable's value (or its absence) and puts it back at
// the end of the scope.
class TKeptVariable {
public:
    explicit TKeptVariable(const char* name) : FName(name) {
        if (const char* v = std::getenv(name)) FOld = v;
    }
    ~TKeptVariable() {
        if (FOld)
            setenv(FName, FOld->c_str(), 1);
        else
            unsetenv(FName);
    }
    TKeptVariable(const TKeptVariable&) = delete;
    TKeptVariable& operator=(const TKeptVariable&) = delete;

private:
    const char* FName;
    std::optional<std::string> FOld;
};

// A fresh folder for each test, removed after it.
class TempFolder : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "velmora-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        Dir = pattern;
    }
    void TearDown() override {
        if (!Dir.empty()) std::filesystem::remove_all(Dir);
    }

    std::string Path(const std::string& name) const { return (Dir / name).string(); }

    // Writes a file into the folder; returns its path.
    std::string Write(const std::string& name, const Bytes& bytes) const {
        const std::string p = Path(name);
        std::ofstream out(p, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return p;
    }

    static Bytes Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // The folder's entries, sorted: shows that no temporary file stays behind.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(Dir))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::filesystem::path Dir;
};

// While it lives, files of this process cannot grow beyond bytes: a write that
// reaches the limit fails part way, also for root.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &FOld), 0);
        FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = FOld;
        small.rlim_cur = bytes;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FOldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit FOld{};
    void (*FOldHandler)(int) = SIG_DFL;
};

// Random pixels in about two thirds of the tiles; the others stay missing.
inline void RandomPicture(TBlockImage& b, std::mt19937& rng) {
    for (int32_t ty = 0; ty < b.GridRows(); ++ty) {
        for (int32_t tx = 0; tx < b.GridColumns(); ++tx) {
            if (rng() % 3 == 0) continue;
            for (int32_t y = 0; y < 64; ++y)
                for (int32_t x = 0; x < 64; ++x) b.SetPixel(tx * 64 + x, ty * 64 + y, rng());
        }
    }
}

// Every canvas pixel of the picture, low 24 bits (the alpha byte plays no part).
inline std::vector<uint32_t> RgbPixels(const TBlockImage& image) {
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < image.GetHeight(); ++y)
        for (int32_t x = 0; x < image.GetWidth(); ++x)
            out.push_back(image.GetPixel(x, y) & 0xFFFFFF);
    return out;
}

// True when every pixel of a and b reads the same over the tile grid, margins included.
inline bool SameImage(const TBlockImage& a, const TBlockImage& b) {
    for (int32_t y = 0; y < a.GridHeight(); ++y)
        for (int32_t x = 0; x < a.GridWidth(); ++x)
            if (a.GetPixel(x, y) != b.GetPixel(x, y)) return false;
    return true;
}

} // namespace velmora::test
