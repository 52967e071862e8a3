// Where the shared document window of a network session goes once its
// document has its canvas and layers.
#pragma once

#include "app/core/FileCommands.h"

namespace velmora {

// The shared window's offset on both axes per document window.
inline constexpr int32_t SharedDocumentStep = 16;

// Placed at SharedDocumentStep x the number of document windows (the new one
// counted) on both axes, fitted to the image, repainted, each scroll bar at
// its maximum div 2 - the image side div 2 - 32, captioned with the document
// title; the layer window shows the document.
void PlaceSharedDocument(IFileDocWindow& window, IDocumentHost& host);

} // namespace velmora
