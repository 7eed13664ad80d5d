/*
 * Turns font characters into bitmaps packed in one square coverage image, and answers repeat
 * requests from a cache. On a miss, glyph() has FreeType draw the bitmap and finds room through
 * place(), which calls grow() when the shelves are full; if that fails too, evict_all() empties
 * the image. Cache, shelves and pixels describe the same image, so they are reset together. Real
 * glyphs need a face from load_font(); without one, glyph() and metrics() answer with estimates.
 */
#include "engine/render/gles/glyph_atlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>

namespace viza::gles {

namespace {
constexpr int padding = 1;   // empty pixels around each glyph, so filtering never bleeds
constexpr int reserved = 2;  // the full block in the corner

// The class keeps FreeType's handles as void*, so its header needs no FreeType include; these
// casts give the types back.
FT_Library lib(void* p) {
    return static_cast<FT_Library>(p);
}
FT_Face face(void* p) {
    return static_cast<FT_Face>(p);
}
}  // namespace

GlyphAtlas::GlyphAtlas(int initial_size, int max_size)
    : size_(std::max(initial_size, 256)),
      max_size_(std::max(max_size, std::max(initial_size, 256))) {
    // evict_all() draws the fixed shapes into pixels_, so the image must have its full size first.
    pixels_.assign(static_cast<std::size_t>(size_) * size_, 0);
    evict_all();
    // evict_all() has just counted a fresh start; the count is to begin at 0.
    generation_ = 0;
}

GlyphAtlas::~GlyphAtlas() {
    // FT_Done_FreeType also destroys the faces of its library, so the face has to go first.
    if (face_) {
        FT_Done_Face(face(face_));
    }
    if (library_) {
        FT_Done_FreeType(lib(library_));
    }
}

bool GlyphAtlas::load_font(const std::filesystem::path& file, std::string& error) {
    if (!library_) {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) {
            error = "FreeType could not start";
            return false;
        }
        library_ = l;
    }
    // The new face is opened before the old one is released, so a failure leaves the old font
    // usable.
    FT_Face f = nullptr;
    if (FT_New_Face(lib(library_), file.c_str(), 0, &f) != 0) {
        error = "cannot read the font " + file.string();
        return false;
    }
    if (face_) {
        FT_Done_Face(face(face_));
    }
    face_ = f;
    // The pixel size belongs to the face. 0 equals no clamped size, so the next set_pixel_size()
    // applies it to the new face.
    face_pixel_size_ = 0;
    evict_all();
    return true;
}

int GlyphAtlas::clamp_size(int pixel_size) {
    return std::clamp(pixel_size, 4, 256);
}

// Needs a loaded face and a clamped size. The width of 0 tells FreeType to use the height for
// both.
void GlyphAtlas::set_pixel_size(int pixel_size) {
    if (face_pixel_size_ != pixel_size) {
        FT_Set_Pixel_Sizes(face(face_), 0, static_cast<FT_UInt>(pixel_size));
        face_pixel_size_ = pixel_size;
    }
}

GlyphAtlas::Metrics GlyphAtlas::metrics(int pixel_size) {
    pixel_size = clamp_size(pixel_size);
    if (!face_) {
        return {pixel_size * 0.8f, pixel_size * 1.2f};
    }
    set_pixel_size(pixel_size);
    const FT_Size_Metrics& m = face(face_)->size->metrics;
    // FreeType measures in 1/64 pixel: an ascender of 1152 is 18 pixels.
    return {static_cast<float>(m.ascender) / 64.0f, static_cast<float>(m.height) / 64.0f};
}

const GlyphAtlas::Glyph& GlyphAtlas::glyph(char32_t codepoint, int pixel_size) {
    pixel_size = clamp_size(pixel_size);
    // The size takes the low 9 bits, enough for its largest value, 256. 'A' (65) at 16 pixels
    // gives 65 * 512 + 16 = 33296.
    const std::uint64_t key =
        (static_cast<std::uint64_t>(codepoint) << 9) | static_cast<std::uint64_t>(pixel_size);
    if (auto it = glyphs_.find(key); it != glyphs_.end()) {
        return it->second;
    }
    Glyph g;
    g.missing = true;
    g.advance = pixel_size * 0.6f;
    // Index 0 is FreeType's answer for a character the font lacks; the estimate set above then
    // stands and is cached like a real glyph.
    FT_UInt index = face_ ? FT_Get_Char_Index(face(face_), codepoint) : 0;
    if (index != 0) {
        set_pixel_size(pixel_size);
        if (FT_Load_Glyph(face(face_), index, FT_LOAD_RENDER) == 0) {
            const FT_GlyphSlot slot = face(face_)->glyph;
            const FT_Bitmap& bm = slot->bitmap;
            g.missing = false;
            g.advance = static_cast<float>(slot->advance.x) / 64.0f;
            g.bearing_x = slot->bitmap_left;
            g.bearing_y = slot->bitmap_top;
            g.width = static_cast<int>(bm.width);
            g.height = static_cast<int>(bm.rows);
            // A blank such as the space has an empty bitmap: it keeps its advance and takes no
            // room.
            if (g.width > 0 && g.height > 0) {
                int x = 0, y = 0;
                if (!place(g.width, g.height, x, y)) {
                    // Full at the largest size: start afresh with only this glyph.
                    evict_all();
                    if (!place(g.width, g.height, x, y)) {
                        g.missing = true;  // larger than the whole image
                        g.width = g.height = 0;
                    }
                }
                if (!g.missing) {
                    g.x = x;
                    g.y = y;
                    for (int row = 0; row < g.height; ++row) {
                        // Rows in FreeType's bitmap are pitch bytes apart, which can be more than
                        // the width.
                        const unsigned char* src = bm.buffer + row * bm.pitch;
                        std::memcpy(&pixels_[static_cast<std::size_t>(y + row) * size_ + x], src,
                                    static_cast<std::size_t>(g.width));
                    }
                    dirty_ = true;
                }
            }
        }
    }
    return glyphs_.emplace(key, g).first->second;
}

bool GlyphAtlas::place(int w, int h, int& x, int& y) {
    const int pw = w + padding, ph = h + padding;
    for (;;) {
        // The first shelf tall and wide enough takes the glyph, even if it is much taller than
        // needed.
        for (Shelf& s : shelves_) {
            if (ph <= s.height && s.x + pw <= size_) {
                x = s.x;
                y = s.y;
                s.x += pw;
                return true;
            }
        }
        const int top = shelves_.empty() ? 0 : shelves_.back().y + shelves_.back().height;
        if (top + ph <= size_ && pw <= size_) {
            shelves_.push_back({top, ph, pw});
            x = 0;
            y = top;
            return true;
        }
        // After growing, the search starts over, since the existing shelves now reach further
        // right.
        if (!grow()) {
            return false;
        }
    }
}

bool GlyphAtlas::grow() {
    if (size_ >= max_size_) {
        return false;
    }
    const int bigger = std::min(size_ * 2, max_size_);
    std::vector<std::uint8_t> next(static_cast<std::size_t>(bigger) * bigger, 0);
    for (int row = 0; row < size_; ++row) {
        // Each row moves to a new offset because the image is wider, but every pixel keeps its x
        // and y, so cached glyphs stay right.
        std::memcpy(&next[static_cast<std::size_t>(row) * bigger],
                    &pixels_[static_cast<std::size_t>(row) * size_],
                    static_cast<std::size_t>(size_));
    }
    pixels_.swap(next);
    size_ = bigger;
    dirty_ = true;
    return true;
}

void GlyphAtlas::evict_all() {
    glyphs_.clear();
    std::fill(pixels_.begin(), pixels_.end(), 0);
    for (int row = 0; row < reserved; ++row) {
        for (int col = 0; col < reserved; ++col) {
            pixels_[static_cast<std::size_t>(row) * size_ + col] = 255;
        }
    }
    // A disc and a ring, edges smoothed over one pixel.
    const float r = shape_size * 0.5f;
    for (int y = 0; y < shape_size; ++y) {
        for (int x = 0; x < shape_size; ++x) {
            const float d = std::hypot(x + 0.5f - r, y + 0.5f - r);
            const float outer = std::clamp(r - 0.5f - d + 0.5f, 0.0f, 1.0f);
            // The hole has 0.72 of the outer radius: with r = 32, the ring is full from about 23.5
            // to 31 pixels off the centre.
            const float inner = std::clamp(r * 0.72f - d + 0.5f, 0.0f, 1.0f);
            const std::size_t row = static_cast<std::size_t>(y) * size_;
            pixels_[row + shape_disc_x + x] = static_cast<std::uint8_t>(outer * 255.0f + 0.5f);
            pixels_[row + shape_ring_x + x] =
                static_cast<std::uint8_t>((outer - inner) * 255.0f + 0.5f);
        }
    }
    // The first shelf is the band of the shapes, glyphs going right of them.
    shelves_.assign(1, Shelf{0, shape_size + padding, shape_ring_x + shape_size + padding});
    ++generation_;
    dirty_ = true;
}

}  // namespace viza::gles
