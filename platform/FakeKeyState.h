// A key state set by hand, for tests.
#pragma once

#include "platform/KeyState.h"

#include <set>

namespace velmora {

class TFakeKeyState final : public IKeyState {
public:
    bool IsKeyDown(int key) const override { return FDown.count(key) != 0; }
    void Press(int key) { FDown.insert(key); }
    void Release(int key) { FDown.erase(key); }
    void ReleaseAll() { FDown.clear(); }

private:
    std::set<int> FDown;
};

} // namespace velmora
