/*
 * Keeps actions and their optional predicates in a map by id, and runs an action only after its
 * predicate has been asked. An unknown id counts as disabled and is not an error.
 */
#include "app/core/Commands.h"

namespace velmora {

void TCommands::Define(std::string id, TAction action, TPredicate enabled) {
    FCommands[std::move(id)] = {std::move(action), std::move(enabled)};
}

void TCommands::Remove(std::string_view id) {
    if (const auto it = FCommands.find(id); it != FCommands.end()) FCommands.erase(it);
}

bool TCommands::Defined(std::string_view id) const {
    return FCommands.find(id) != FCommands.end();
}

bool TCommands::Enabled(std::string_view id) const {
    const auto it = FCommands.find(id);
    return it != FCommands.end() && (!it->second.Enabled || it->second.Enabled());
}

bool TCommands::Run(std::string_view id) const {
    if (!Enabled(id)) return false;
    const auto it = FCommands.find(id);
    // Copied: the action may redefine its own command.
    const TAction action = it->second.Action;
    // A command defined with an empty action does nothing, yet still counts as run.
    if (action) action();
    return true;
}

} // namespace velmora
