// Replays a copy of a recorder's bytes into a fresh document with the
// engine's replay step, as an imported event file is replayed.
#pragma once

#include "engine/EventPacket.h"
#include "engine/Paper.h"
#include "engine/Stroke.h"

#include <gtest/gtest.h>

namespace velmora::test {

inline void ReplayRecord(const TEventPacket& record, TPaper& into) {
    TEventPacket copy;
    copy.Stream.WriteBuf(record.Stream.GetData(), record.Stream.Size);
    TStroke brush;
    bool refresh = false;
    uint16_t code = 0;
    for (int calls = 0; copy.Stream.ReadPos < copy.Stream.Size && calls < 100000; ++calls) {
        ASSERT_TRUE(into.ReplayStep(copy, brush, nullptr, refresh, code));
        if (refresh) into.Recomposite();
    }
    EXPECT_EQ(copy.Stream.ReadPos, copy.Stream.Size);
}

} // namespace velmora::test
