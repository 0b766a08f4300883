#pragma once
// The pictures of the astrometry header editor's buttons, drawn in code the
// way the stock button pictures are drawn: shapes in a unit square sampled
// 4 x 4 times per pixel, layered front over back, with a darker, slightly
// wider copy under each stroke so that the picture stands out on a light
// face.
//
// Each picture is a glyph strip of two square cells: the picture, and a
// greyed copy of it for a disabled button. What the shapes leave free is
// the key colour, which the button leaves out when it draws the strip; the
// shapes' soft edges are blended into the face colour the button is drawn
// on.
#include <cstdint>

#include "platform/ui/bitmap.h"
#include "platform/ui/graphics.h"

namespace vxl {

enum class THeaderEditorPicture : std::uint8_t {
    hepUpdate,  // a table with a green plus: append or update a header
    hepOK,      // a green check mark
    hepDelete,  // a waste bin
};

// The colour the strips leave free.
inline constexpr ui::TColor kHeaderGlyphKey = ui::clFuchsia;

// Makes strip a two-cell strip of Picture, each cell CellSize pixels square,
// its edges blended into Face.
void DrawHeaderEditorGlyph(THeaderEditorPicture Picture, int CellSize, ui::TColor Face, ui::TBitmap& Strip);

}  // namespace vxl
