#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

namespace viza::gles {

// Glyphs of one font rasterised by FreeType into a single-channel (coverage) image that the
// renderer keeps as a texture. Glyphs are added when first asked for, at the pixel size asked
// for, on shelves; when one does not fit, the image doubles in each direction (what was packed
// keeps its place) up to `max_size`, and beyond that everything is evicted and packing starts
// again (generation() counts these fresh starts, so a caller can lay its text out again).
//
// A character the font lacks, and every character while no font is loaded, is a missing glyph:
// it takes an advance of 0.6 em and no room in the image, and the renderer draws it as a box.
//
// The top-left 2 x 2 pixels are always full coverage, so solid rectangles can be drawn with the
// same texture (white_pixel), and beside them lie a smooth disc and a ring (shape_disc_x,
// shape_ring_x; shape_size pixels square, from the top row) for round HUD sprites.
class GlyphAtlas {
public:
    struct Glyph {
        int x = 0, y = 0;           // top-left corner in the image, pixels
        int width = 0, height = 0;  // of the bitmap, pixels
        int bearing_x = 0;          // pen to the bitmap's left edge
        int bearing_y = 0;          // baseline up to the bitmap's top edge
        float advance = 0;          // pen movement, pixels
        bool missing = false;       // not in the font: draw a box of `advance` by the em
    };
    struct Metrics {
        float ascender = 0;     // baseline up to the top of the tallest glyphs, pixels
        float line_height = 0;  // baseline to baseline
    };

    // Sizes in pixels; at least 256.
    explicit GlyphAtlas(int initial_size = 512, int max_size = 2048);
    ~GlyphAtlas();
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    // Loads the first face of a font file (TrueType, OpenType or a collection). On failure keeps
    // whatever was loaded before, writes the reason to `error` and returns false.
    bool load_font(const std::filesystem::path& file, std::string& error);
    bool has_font() const { return face_ != nullptr; }

    // The glyph of `codepoint` at `pixel_size` (clamped to 4..256), rasterised now if it was not
    // yet. The reference stays valid until the next call.
    const Glyph& glyph(char32_t codepoint, int pixel_size);
    Metrics metrics(int pixel_size);

    int size() const { return size_; }  // the image is size() x size()
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }
    // Something changed in the image since the last mark_uploaded().
    bool dirty() const { return dirty_; }
    void mark_uploaded() { dirty_ = false; }
    std::uint32_t generation() const { return generation_; }
    std::size_t glyph_count() const { return glyphs_.size(); }
    // The centre of the always-full block, in pixels.
    static constexpr float white_pixel = 1.0f;
    static constexpr int shape_size = 64;
    static constexpr int shape_disc_x = 4;
    static constexpr int shape_ring_x = shape_disc_x + shape_size + 2;

    static int clamp_size(int pixel_size);

private:
    struct Shelf {
        int y = 0, height = 0, x = 0;
    };
    bool place(int w, int h, int& x, int& y);
    bool grow();
    void evict_all();
    void set_pixel_size(int pixel_size);

    int size_;
    int max_size_;
    std::vector<std::uint8_t> pixels_;
    std::vector<Shelf> shelves_;
    std::unordered_map<std::uint64_t, Glyph> glyphs_;
    bool dirty_ = true;
    std::uint32_t generation_ = 0;
    void* library_ = nullptr;  // FT_Library
    void* face_ = nullptr;     // FT_Face
    int face_pixel_size_ = 0;
};

}  // namespace viza::gles
