// The two web pages of the Network menu: their addresses come from the
// settings only, and only a plain http or https address is opened.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora {

class TSettingsStore;

enum class TWebPage : uint8_t { Home, Upload };

// An http:// or https:// address with a host, without spaces or control
// characters.
bool IsWebPageAddress(std::string_view address);

// The page's address from the settings, when it is one to open.
std::optional<std::string> WebPageAddress(const TSettingsStore& settings, TWebPage page);

} // namespace velmora
