// The tool windows' pictures from the compiled-in resources.
#pragma once

#include "app/core/Artwork.h"

#include <QString>

#include <span>

namespace velmora {

// Reads the picture at a resource path into `into`, width x height pixels,
// opaque; false, leaving opaque black of that size, when it is missing or of
// another size.
bool LoadArtPicture(const QString& path, TTCDC& into, int32_t width, int32_t height);

// Every picture of a window's artwork from the resource folder (":/brush").
// false when one of them could not be read.
template <class Art>
bool LoadArtwork(const QString& folder, std::span<const TArtPiece<Art>> pieces, Art& art) {
    bool ok = true;
    for (const TArtPiece<Art>& piece : pieces)
        ok = LoadArtPicture(folder + QLatin1Char('/') + QLatin1String(piece.Name) +
                                QLatin1String(".png"),
                            art.*piece.Image, piece.Width, piece.Height) &&
             ok;
    return ok;
}

} // namespace velmora
