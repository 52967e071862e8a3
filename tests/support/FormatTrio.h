// The three tests every file format passes: it reads what it wrote, it refuses a
// wrong or damaged file, and it survives an unwritable target.
//
// A format F describes itself to the suite:
//   using Thing = ...;                      // what is written and what a read fills
//   static constexpr const char* Ending;    // file name ending, ".bmp"
//   static constexpr std::size_t MagicSize; // leading bytes that name the format
//   static constexpr std::size_t Tail;      // last bytes of fixture 0 a reader may do without
//   static constexpr int Fixtures;          // how many small fixtures Make gives
//   static void Make(int i, Thing&);        // fixture i (0 is the one damaged)
//   static bool Write(Thing&, const std::string& path); // leaves the thing as it was
//   static bool Read(const std::string& path, Thing&); // true: read whole
//   static void ExpectReadBack(const Thing& written, Thing& read);
//   static void Prime(Thing&);              // a target holding something
//   static auto State(const Thing&);        // comparable: what a refusal must leave
// and instantiates it: INSTANTIATE_TYPED_TEST_SUITE_P(Bmp, FormatTrio, BmpFormat);
#pragma once

#include "TestSupport.h"

#include <cstddef>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace velmora::test {

template <class F> class FormatTrio : public TempFolder {
protected:
    static std::string Named(const std::string& stem) { return stem + F::Ending; }
};

TYPED_TEST_SUITE_P(FormatTrio);

TYPED_TEST_P(FormatTrio, ReadsWhatItWrote) {
    using F = TypeParam;
    const std::string name = this->Named("a");
    const std::string path = this->Path(name);
    for (int i = 0; i < F::Fixtures; ++i) {
        SCOPED_TRACE("fixture " + std::to_string(i));
        typename F::Thing source;
        F::Make(i, source);
        const auto before = F::State(source);
        ASSERT_TRUE(F::Write(source, path));
        EXPECT_EQ(F::State(source), before) << "writing changed what was written";
        const Bytes first = this->Read(path);
        ASSERT_TRUE(F::Write(source, path));
        EXPECT_EQ(this->Read(path), first) << "the same thing written twice differs";
        EXPECT_EQ(this->Names(), std::vector<std::string>{name});

        typename F::Thing back;
        F::Prime(back);
        ASSERT_TRUE(F::Read(path, back));
        F::ExpectReadBack(source, back);
    }
}

TYPED_TEST_P(FormatTrio, RefusesAWrongOrDamagedFile) {
    using F = TypeParam;
    typename F::Thing source;
    F::Make(0, source);
    const std::string good = this->Path(this->Named("good"));
    ASSERT_TRUE(F::Write(source, good));
    const Bytes file = this->Read(good);
    const std::size_t size = file.size();
    ASSERT_GT(size, F::MagicSize + F::Tail + 8);

    std::vector<std::pair<std::string, Bytes>> cases;
    for (std::size_t i = 0; i < F::MagicSize; ++i) {
        Bytes b = file;
        b[i] ^= 0xFF;
        cases.emplace_back("magic byte " + std::to_string(i) + " changed", b);
    }
    for (const std::size_t n : {std::size_t(0), std::size_t(1), F::MagicSize, F::MagicSize + 1,
                                size / 4, size / 2, size - size / 4, size - 1 - F::Tail})
        cases.emplace_back("cut to " + std::to_string(n) + " bytes",
                           Bytes(file.begin(), file.begin() + std::ptrdiff_t(n)));
    std::mt19937 rng(5);
    auto noise = [&](std::size_t n) {
        Bytes b(n);
        for (auto& v : b) v = uint8_t(rng());
        return b;
    };
    for (const std::size_t n : {std::size_t(1), std::size_t(16), size, std::size_t(4096)})
        cases.emplace_back(std::to_string(n) + " random bytes", noise(n));
    cases.emplace_back("the magic, then random bytes",
                       Cat({Bytes(file.begin(), file.begin() + std::ptrdiff_t(F::MagicSize)),
                            noise(size - F::MagicSize)}));

    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        const std::string path = this->Write(this->Named("bad"), bytes);
        typename F::Thing target;
        F::Prime(target);
        const auto before = F::State(target);
        EXPECT_FALSE(F::Read(path, target));
        EXPECT_EQ(F::State(target), before) << "a refused read changed the target";
    }
    // The good file still reads: each refusal came from the damage.
    typename F::Thing target;
    F::Prime(target);
    EXPECT_TRUE(F::Read(good, target));
}

TYPED_TEST_P(FormatTrio, SurvivesAnUnwritableTarget) {
    using F = TypeParam;
    namespace fs = std::filesystem;
    typename F::Thing source;
    F::Make(0, source);
    const Bytes old = {'o', 'l', 'd'};
    const std::string name = this->Named("out");
    const std::string plain = this->Write("plain", old);

    // A missing folder and a path below a regular file fail even for root.
    for (const std::string& target : {this->Path("missing/" + name), plain + "/" + name}) {
        SCOPED_TRACE(target);
        EXPECT_FALSE(F::Write(source, target));
    }
    EXPECT_EQ(this->Names(), std::vector<std::string>{"plain"});
    EXPECT_EQ(this->Read(plain), old);

    // A folder of that name is neither replaced nor left with a temporary file.
    fs::create_directory(this->Path(name));
    EXPECT_FALSE(F::Write(source, this->Path(name)));
    EXPECT_TRUE(fs::is_directory(this->Path(name)));
    EXPECT_EQ(this->Names(), (std::vector<std::string>{name, "plain"}));
    fs::remove(this->Path(name));

    // A write that fails part way keeps the old file whole.
    const std::string whole = this->Path(this->Named("whole"));
    ASSERT_TRUE(F::Write(source, whole));
    const Bytes written = this->Read(whole);
    ASSERT_GE(written.size(), 2u);
    const std::string path = this->Write(name, old);
    bool saved;
    {
        const FileSizeLimit limit(written.size() / 2);
        saved = F::Write(source, path);
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(this->Read(path), old);
    EXPECT_EQ(this->Names(), (std::vector<std::string>{name, "plain", this->Named("whole")}));
    // Without the limit the same write replaces it.
    ASSERT_TRUE(F::Write(source, path));
    EXPECT_EQ(this->Read(path), written);
}

REGISTER_TYPED_TEST_SUITE_P(FormatTrio, ReadsWhatItWrote, RefusesAWrongOrDamagedFile,
                            SurvivesAnUnwritableTarget);

} // namespace velmora::test
