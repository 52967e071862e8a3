// Who a document window is, beyond its address: a window that was destroyed is
// never taken for a new one that got the same address.
#pragma once

#include <memory>

namespace velmora {

// Owned by the window; it lives and dies with it.
class TWindowIdentity {
public:
    TWindowIdentity() = default;
    TWindowIdentity(const TWindowIdentity&) = delete;
    TWindowIdentity& operator=(const TWindowIdentity&) = delete;

private:
    friend class TWindowWatch;
    std::shared_ptr<const char> FAlive = std::make_shared<const char>(0);
};

// Remembers a window without keeping it alive.
class TWindowWatch {
public:
    void Set(const TWindowIdentity* window) {
        FSeen = window != nullptr ? window->FAlive : std::weak_ptr<const char>();
    }
    void Clear() { FSeen.reset(); }
    // The window remembered still exists.
    bool Alive() const { return !FSeen.expired(); }
    // The window remembered is this one and still exists; with none given:
    // nothing remembered, or it is gone.
    bool Is(const TWindowIdentity* window) const {
        if (window == nullptr) return !Alive();
        return Alive() && !FSeen.owner_before(window->FAlive) &&
               !window->FAlive.owner_before(FSeen);
    }

private:
    std::weak_ptr<const char> FSeen;
};

} // namespace velmora
