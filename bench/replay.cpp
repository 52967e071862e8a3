// Replays an event file headless, as the program's import does, unpaced.
//   replay FILE.vmk [--bmp OUT.bmp] [--vmi OUT.vmi]
// Prints the event count (the end mark not counted) and point count, the seconds taken and the
// events per second; writes the final composite and the replayed document when asked.
#include "engine/EventPacket.h"
#include "engine/Paper.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

using namespace velmora;

namespace {

int Usage() {
    std::fprintf(stderr, "usage: replay FILE.vmk [--bmp OUT.bmp] [--vmi OUT.vmi]\n");
    return 2;
}

// A code no event has, to tell a call that read an event from one that did not.
constexpr uint16_t NoCode = 0xFFFE;

} // namespace

int main(int argc, char** argv) {
    std::string in, bmp, vmi;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--bmp") == 0 && hasValue)
            bmp = argv[++i];
        else if (std::strcmp(argv[i], "--vmi") == 0 && hasValue)
            vmi = argv[++i];
        else if (argv[i][0] != '-' && in.empty())
            in = argv[i];
        else
            return Usage();
    }
    if (in.empty()) return Usage();
    if (FileSizeByName(in) < 0) {
        std::fprintf(stderr, "%s: Can not find file!\n", in.c_str());
        return 1;
    }

    TPaper paper;
    TEventPacket record;
    TStroke brush;
    bool locked = false;
    if (!record.ImportFile(in, locked)) {
        std::fprintf(stderr, "%s: Aborted, because of dangerous data!\n", in.c_str());
        return 1;
    }
    record.Stream.Rewind();
    if (locked) paper.SetLocked(1);

    int64_t events = 0, points = 0;
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        const bool inStroke = record.StrokeOpen;
        bool refresh = false;
        uint16_t code = NoCode;
        const bool more = paper.ReplayStep(record, brush, nullptr, refresh, code);
        if (code != NoCode && code != EndMark) ++events;
        if (inStroke) ++points;
        // The window's whole refresh after an event that did not paint itself.
        if (refresh) paper.Recomposite();
        if (!more) break;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The user's own events follow the replayed ones.
    record.DropEndMark();

    std::printf("%s: %lld events, %lld points, %.3f s, %.0f events/s\n", in.c_str(),
                static_cast<long long>(events), static_cast<long long>(points), seconds,
                seconds > 0 ? double(events) / seconds : 0.0);
    if (!paper.HasCanvas()) {
        std::fprintf(stderr, "%s: the stream made no canvas\n", in.c_str());
        return 1;
    }
    int result = 0;
    if (!bmp.empty() && !paper.Composite.SaveToBMP(bmp)) {
        std::fprintf(stderr, "could not write %s\n", bmp.c_str());
        result = 1;
    }
    if (!vmi.empty()) {
        if (paper.Locked) {
            std::fprintf(stderr, "%s is protected: a replayed protected file is not saved\n",
                         in.c_str());
            result = 1;
        } else if (paper.SaveToFile(vmi, record) != TDocSaveStatus::Saved) {
            std::fprintf(stderr, "could not write %s\n", vmi.c_str());
            result = 1;
        }
    }
    return result;
}
