// Which keys are held down: the key-state query the tools and shortcuts ask.
#pragma once

namespace velmora {

class IKeyState {
public:
    virtual ~IKeyState() = default;
    // True while the key (a virtual key code) is held down.
    virtual bool IsKeyDown(int key) const = 0;
};

} // namespace velmora
