// The faces of the font sets: GB2312 characters laid out face by face, the
// layer's system face, and synthetic sets for tests.
#pragma once

#include <string>
#include <vector>

#include "charmaps.h"
#include "fonfile.h"
#include "unifont.h"

namespace mkfonset {

// Every face holds 224 glyphs under the codes 32 to 255.
inline constexpr int kGlyphsPerFace = 224;
// Places a set leaves out when it skips the rows of lead bytes 0xAA..0xAE.
inline constexpr int kSkippedPlaces = 5 * kGbCells;

struct GbSetShape {
    std::string prefix;  // face names are the prefix and two digits
    int faces = 0;
    bool skipRows = false;
};

// The GB2312 place (row-1)*94 + cell-1 that glyph code of face (1-based)
// holds; -1 when it holds none.
int GbPlaceOf(const GbSetShape& shape, int face, int code);

// The faces of a set drawn from Unifont, each place as its character
// (through traditional, when given) or empty when unassigned.
std::vector<RasterFace> GbFaces(const GbSetShape& shape, const std::vector<char32_t>& gb, const Unifont& uni,
                                const Traditional* traditional);

// The faces of the extension set (GBK beyond GB2312), places in order of
// table, kGlyphsPerFace to a face. A place with no character, or with one
// Unifont cannot draw, holds the hollow box the library draws for a pair
// without a glyph, so both look the same.
std::vector<RasterFace> GbkFaces(const std::string& prefix, const std::vector<char32_t>& table, const Unifont& uni);

// The 8x16 system face: Unifont's glyphs of U+0020..U+00FF.
RasterFace SystemFace(const Unifont& uni);

// Faces first..last of a synthetic set.
std::vector<RasterFace> SyntheticFaces(const std::string& prefix, int first, int last);

}  // namespace mkfonset
