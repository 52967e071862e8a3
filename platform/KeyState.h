// Which keys are held down: the key-state query the tools and shortcuts ask.
#pragma once

#include <set>

namespace velmora {

class IKeyState {
public:
    virtual ~IKeyState() = default;
    // True while the key (a virtual key code) is held down.
    virtual bool IsKeyDown(int key) const = 0;
};

// A key state set by hand, for tests.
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
