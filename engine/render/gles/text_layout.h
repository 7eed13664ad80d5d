#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/math/math.h"
#include "engine/render/gles/glyph_atlas.h"
#include "engine/ui/widget.h"

namespace viza::gles {

// One glyph placed on the screen (pixels, origin bottom-left, y up).
struct PlacedGlyph {
    Vec2 min{0, 0};  // bottom-left corner of the bitmap (of the box for a missing glyph)
    Vec2 max{0, 0};  // top-right corner
    // The bitmap in the atlas: its top-left pixel and size; the bitmap's top row is at max.y.
    int atlas_x = 0, atlas_y = 0, width = 0, height = 0;
    bool missing = false;  // draw an outlined box over min..max
};

// UTF-8 to code points; a byte that starts no well-formed sequence becomes one U+FFFD.
std::u32string decode_utf8(std::string_view text);

// Lays `text` out in `rect` at `font_pixels`: lines break at '\n' and where the next character
// would pass the right edge (at the last space of the line when there is one, else before the
// character, as Chinese text breaks; a closing mark such as "，" or "。" takes the character
// before it down with it rather than begin a line). One line is centred in the rectangle both ways;
// more lines start at its top-left corner and those that do not fit above its bottom edge are
// dropped. Glyphs without ink (spaces) are not placed. `out` is replaced.
//
// A scrolled text: `scroll` moves every line up by that many pixels, and with `clip` the lines
// are cut at the rectangle's edges (rounded to whole pixels) instead: lines wholly outside are
// dropped, glyphs that cross an edge lose the rows and columns beyond it (a missing-glyph box
// that crosses one is dropped).
//
// Returns the content height: the number of lines times the font's line height, in pixels,
// whatever part of it the rectangle shows (0 without a usable font size).
float layout_text(GlyphAtlas& atlas, std::string_view text, const UiRect& rect, float font_pixels,
                  std::vector<PlacedGlyph>& out, float scroll = 0.0f, bool clip = false);

}  // namespace viza::gles
