// Records a synthetic drawing through the program's recording calls and exports it.
//   make-recording --strokes N --seed S [--size WxH] [--bmp OUT.bmp] OUT.vmk
// --bmp writes the drawing's own composite, which a replay of the file must equal.
#include "BenchDrawing.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace velmora;

namespace {

// Returns 2 for main to hand on as the exit code of a bad command line; a failed export or bitmap
// write gives 1.
int Usage() {
    std::fprintf(stderr, "usage: make-recording --strokes N --seed S [--size WxH] [--bmp OUT.bmp] "
                         "OUT.vmk\n");
    return 2;
}

// Takes the whole text or nothing: "12x" stops at the x and an empty text moves end nowhere, so
// both fail. A number too large for long comes back as the limit of long, which the range test
// refuses where long is wider than lo and hi. value is written only on success.
bool ParseInt(const char* text, long lo, long hi, int32_t& value) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < lo || v > hi) return false;
    value = int32_t(v);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    int32_t strokes = -1, width = 1024, height = 768;
    uint64_t seed = 0;
    bool haveSeed = false;
    std::string out, bmp;
    for (int i = 1; i < argc; ++i) {
        // An option that comes last has no value; it then matches no branch, not even the one for
        // the output name, and ends in the usage text.
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--strokes") == 0 && hasValue) {
            if (!ParseInt(argv[++i], 0, 100000, strokes)) return Usage();
        } else if (std::strcmp(argv[i], "--seed") == 0 && hasValue) {
            char* end = nullptr;
            seed = std::strtoull(argv[++i], &end, 10);
            if (*end != '\0') return Usage();
            haveSeed = true;
        } else if (std::strcmp(argv[i], "--size") == 0 && hasValue) {
            const std::string size = argv[++i];
            const auto x = size.find('x');
            // "800x600" gives 800 and 600. A second x stays in the height's text, where ParseInt
            // refuses it.
            if (x == std::string::npos ||
                !ParseInt(size.substr(0, x).c_str(), MinCanvasSide, MaxCanvasSide, width) ||
                !ParseInt(size.substr(x + 1).c_str(), MinCanvasSide, MaxCanvasSide, height))
                return Usage();
        } else if (std::strcmp(argv[i], "--bmp") == 0 && hasValue) {
            bmp = argv[++i];
        } else if (argv[i][0] != '-' && out.empty()) {
            out = argv[i];
        } else {
            return Usage();
        }
    }
    // strokes starts at -1 so that a missing option differs from --strokes 0, which is accepted.
    if (strokes < 0 || !haveSeed || out.empty()) return Usage();

    TPaper paper;
    TEventPacket recorder;
    bench::MakeDrawing(paper, recorder, strokes, seed, width, height);
    recorder.AddEndMark();
    const TExportStatus status = recorder.ExportFile(out, false);
    // The mark is in the record only for the export. It goes before the status is looked at, so
    // the counts printed below are read without it.
    recorder.DropEndMark();
    if (status != TExportStatus::Exported) {
        std::fprintf(stderr, "could not export %s\n", out.c_str());
        return 1;
    }
    std::printf("%s: %d events, %d bytes, %d x %d, %d layers\n", out.c_str(), recorder.EventCount,
                recorder.Stream.Size, paper.GetWidth(), paper.GetHeight(),
                paper.Layers->GetCount());
    // The recording is already written by now, so a failure here leaves it in place and still
    // returns 1.
    if (!bmp.empty() && !paper.Composite.SaveToBMP(bmp)) {
        std::fprintf(stderr, "could not write %s\n", bmp.c_str());
        return 1;
    }
    return 0;
}
