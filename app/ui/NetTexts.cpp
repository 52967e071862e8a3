/*
 * Passes each caption row, in the current language, to the window's component of that name through
 * ApplyRows, first from the constructor and later from the two hooks.
 */
#include "app/ui/NetTexts.h"

#include "net/ui/ChatWin.h"
#include "net/ui/NetWin.h"

namespace velmora {

namespace {

// A template, so that both window classes can share it by their SetCaption alone.
template <class Window>
void ApplyRows(Window& window, const TLocalize& texts, std::span<const TCaptionRow> rows) {
    for (const TCaptionRow& row : rows)
        window.SetCaption(row.Component, row.Text(texts.Language()));
}

} // namespace

TNetTexts::TNetTexts(TLocalize& texts, TNetWindow& net, TChatWindow& chat)
    : FChatHook(texts.AddHook(TTextSection::ChatWindow,
                              [&chat](const TLocalize& t, std::span<const TCaptionRow> rows) {
                                  ApplyRows(chat, t, rows);
                              })),
      FNetHook(texts.AddHook(TTextSection::NetWindow,
                             [&net](const TLocalize& t, std::span<const TCaptionRow> rows) {
                                 ApplyRows(net, t, rows);
                             })) {
    // The hooks are handed their rows by the texts; this first fill looks the same sections up
    // itself.
    ApplyRows(chat, texts, SectionRows(TTextSection::ChatWindow));
    ApplyRows(net, texts, SectionRows(TTextSection::NetWindow));
}

} // namespace velmora
