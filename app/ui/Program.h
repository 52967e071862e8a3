// The program: one copy per user, the windows of the run, the message loop.
#pragma once

#include <functional>

namespace velmora {

class TVelmoraApp;

// Runs the program; its exit code. A second copy hands its first argument to
// the running copy and returns 0 without a window. setUp, when given, sees the
// application object of a first copy after its windows are made, before any is
// shown.
int RunVelmora(int argc, char** argv, const std::function<void(TVelmoraApp&)>& setUp = {});

} // namespace velmora
