// Where the chat and network windows sit and how the chat window lays out
// its components in its client area.
#pragma once

#include <algorithm>
#include <cstdint>

namespace velmora {

struct TChatLayout {
    static constexpr int32_t MinWidth = 150;
    static constexpr int32_t MinHeight = 50;
    static constexpr int32_t ListWidth = 100;

    struct TBox {
        int32_t Left = 0, Top = 0, Width = 0, Height = 0;
        bool operator==(const TBox&) const = default;
    };

    int32_t ClientWidth = 0;
    int32_t ClientHeight = 0;
    TBox MemoMsg;
    TBox MemoList;
    int32_t LabelLeft = 4;
    int32_t LabelTop = 0;
    // The edit keeps its own height.
    int32_t EditLeft = 64;
    int32_t EditTop = 0;
    int32_t EditWidth = 0;

    // The client area, kept at least MinWidth x MinHeight.
    static TChatLayout For(int32_t width, int32_t height) {
        TChatLayout l;
        l.ClientWidth = std::max(width, MinWidth);
        l.ClientHeight = std::max(height, MinHeight);
        const int32_t w = l.ClientWidth;
        const int32_t h = l.ClientHeight;
        l.MemoMsg = {0, 0, w - ListWidth, h - 30};
        l.MemoList = {w - ListWidth, 2, ListWidth, h - 30};
        l.LabelTop = h - 22;
        l.EditTop = h - 25;
        l.EditWidth = w - 65;
        return l;
    }
};

struct TWindowOrigin {
    int32_t Left = 0;
    int32_t Top = 0;
    bool operator==(const TWindowOrigin&) const = default;
};

// The chat window's bottom edge at the middle of the work area, centred across it.
constexpr TWindowOrigin ChatWindowOrigin(int32_t workWidth, int32_t workHeight, int32_t width,
                                         int32_t height) {
    return {workWidth / 2 - width / 2, workHeight / 2 - height};
}

// The network window 10 pixels below the chat window, at its left edge.
constexpr TWindowOrigin NetWindowOrigin(TWindowOrigin chat, int32_t chatHeight) {
    return {chat.Left, chat.Top + chatHeight + 10};
}

} // namespace velmora
