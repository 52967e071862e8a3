/*
 * Checks that THourglass sets the wait cursor for its scope, and that the end of a nested one
 * leaves the outer one's cursor in place.
 */
#include "app/ui/Hourglass.h"

#include <QCursor>

#include <gtest/gtest.h>

using namespace velmora;

TEST(Hourglass, ShowsWhileItsScopeLasts) {
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        THourglass outer;
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        { THourglass inner; }
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}
