// The captions of the network and chat windows in the interface language.
#pragma once

#include "app/core/Localize.h"

namespace velmora {

class TChatWindow;
class TNetWindow;

// Gives both windows their rows in the current language at once and at every
// language change while the hooks live; the windows and texts must outlive them.
class TNetTexts {
public:
    TNetTexts(TLocalize& texts, TNetWindow& net, TChatWindow& chat);

private:
    TLanguageHook FChatHook;
    TLanguageHook FNetHook;
};

} // namespace velmora
