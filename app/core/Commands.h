// Commands by id: what a menu item and its shortcuts run, and whether they may.
// A menu item whose command is not defined stays disabled.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace velmora {

class TCommands {
public:
    using TAction = std::function<void()>;
    using TPredicate = std::function<bool()>;

    // Defines or replaces a command; without a predicate it is always enabled.
    void Define(std::string id, TAction action, TPredicate enabled = {});
    void Remove(std::string_view id);

    bool Defined(std::string_view id) const;
    // Defined and its predicate holds.
    bool Enabled(std::string_view id) const;
    // Runs the command when it is enabled; whether it ran.
    bool Run(std::string_view id) const;

private:
    struct TCommand {
        TAction Action;
        TPredicate Enabled;
    };
    std::map<std::string, TCommand, std::less<>> FCommands;
};

} // namespace velmora
