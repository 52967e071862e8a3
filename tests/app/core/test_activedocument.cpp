/*
 * Checks that the active session answers from the session it was given and reads it live, so a
 * zoom or a replay flag set later shows at once, and that without a session it gives no value.
 */
#include "app/core/ActiveDocument.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(ActiveSession, AnswersForTheSessionOrNone) {
    TActiveSession active;
    EXPECT_EQ(active.ViewScale(), std::nullopt);
    EXPECT_EQ(active.PaperColor(), std::nullopt);
    EXPECT_FALSE(active.Replaying());

    TDocSession session;
    ASSERT_TRUE(session.FPaper.NewCanvas("NONAME", 40, 30));
    session.FPaper.Layers->SetPaperColor(0xAB102030u);
    active.SetSession(&session);
    EXPECT_EQ(active.ViewScale(), session.FPaper.View.GetScale());
    ASSERT_TRUE(session.FPaper.View.ZoomIn());
    EXPECT_EQ(active.ViewScale(), session.FPaper.View.GetScale());
    EXPECT_GT(*active.ViewScale(), 1.0f);
    // The top byte is dropped: 0xAB102030 reads as 0x102030.
    EXPECT_EQ(active.PaperColor(), 0x102030u);
    session.FReplaying = true;
    EXPECT_TRUE(active.Replaying());

    active.SetSession(nullptr);
    EXPECT_FALSE(active.Replaying());
}

} // namespace
} // namespace velmora
