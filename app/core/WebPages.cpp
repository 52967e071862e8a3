/*
 * Decides whether an address from the settings may be opened as a web page. WebPageAddress picks
 * the setting for the page and passes it through IsWebPageAddress, so the caller gets an address
 * that met the check or nullopt.
 */
#include "app/core/WebPages.h"

#include "app/core/SettingsSchema.h"

#include <algorithm>
#include <cctype>

namespace velmora {

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char lower, char c) {
               return std::tolower(static_cast<unsigned char>(c)) == lower;
           });
}

} // namespace

bool IsWebPageAddress(std::string_view address) {
    std::string_view rest;
    if (StartsWithNoCase(address, "http://"))
        rest = address.substr(7);
    else if (StartsWithNoCase(address, "https://"))
        rest = address.substr(8);
    else
        return false;
    if (rest.empty() || rest.front() == '/' || rest.front() == ':') return false;
    return std::none_of(address.begin(), address.end(), [](char c) {
        // Unsigned, because a byte from 0x80 up could be negative as plain char and would then be
        // refused as a control character.
        const auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7F;
    });
}

std::optional<std::string> WebPageAddress(const TSettingsStore& settings, TWebPage page) {
    std::string address =
        settings.Get(page == TWebPage::Home ? setting::HomePageURL : setting::UploadPageURL);
    if (!IsWebPageAddress(address)) return std::nullopt;
    return address;
}

} // namespace velmora
