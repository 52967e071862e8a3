// The whole application over fake settings, message boxes, clock and screen,
// for the widget tests: started, its main window shown and activated.
#pragma once

#include "FakeFileChooser.h"
#include "TestSupport.h"
#include "app/core/FakeMessageBoxes.h"
#include "app/core/SettingsSchema.h"
#include "app/ui/Main.h"
#include "app/ui/VelmoraApp.h"
#include "platform/FakeClock.h"
#include "platform/FakeScreen.h"
#include "platform/FakeSettings.h"

#include <QApplication>
#include <QTest>

#include <memory>
#include <optional>

namespace velmora::test {

class AppRig : public TempFolder {
protected:
    void TearDown() override {
        App.reset();
        FRuntime.reset();
        TempFolder::TearDown();
    }

    // The runtime folder (the lobby's socket, the hand-over's) is the test's
    // own folder until the test ends, never the user's.
    void UseOwnRuntimeFolder() {
        FRuntime.emplace("XDG_RUNTIME_DIR");
        setenv("XDG_RUNTIME_DIR", Dir.c_str(), 1);
    }

    void Start() {
        const TAppServices services{Raw,      Boxes, Clock, Screen,  Dir.string(), "/opt/v/velmora",
                                    "/opt/v", {},    {},    &Chooser};
        App = std::make_unique<TVelmoraApp>(services);
        App->CreateWindows();
    }

    // Shows the main window and the tool windows, lets the first activation
    // run and makes the main window the active one.
    void ShowMain() {
        Main().show();
        App->ShowToolWindows();
        for (int i = 0; i < 50 && !Main().Logic().FirstActivationDone(); ++i)
            QCoreApplication::processEvents();
        ASSERT_TRUE(Main().Logic().FirstActivationDone());
        Activate(Main());
    }

    static void Activate(QWidget& window) {
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    TVLMain& Main() { return App->MainWindow(); }

    TFakeSettings Raw;
    // No test shows a file dialog: every one is answered here.
    TFakeFileChooser Chooser;
    TSettingsStore Settings{Raw};
    TFakeMessageBoxes Boxes;
    TFakeClock Clock{100000};
    TFakeScreenMetrics Screen{1024, 738};
    std::unique_ptr<TVelmoraApp> App;

private:
    std::optional<TKeptVariable> FRuntime;
};

} // namespace velmora::test
