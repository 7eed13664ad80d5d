#include "engine/render/gles/text_layout.h"

#include <algorithm>
#include <cmath>

namespace viza::gles {

std::u32string decode_utf8(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        int extra = 0;
        char32_t cp = 0;
        char32_t min = 0;
        if (b < 0x80) {
            cp = b;
        } else if ((b & 0xE0) == 0xC0) {
            extra = 1, cp = b & 0x1F, min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2, cp = b & 0x0F, min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3, cp = b & 0x07, min = 0x10000;
        } else {
            out.push_back(U'\uFFFD');
            ++i;
            continue;
        }
        bool ok = i + static_cast<std::size_t>(extra) < text.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            if ((c & 0xC0) != 0x80) {
                ok = false;
            } else {
                cp = (cp << 6) | (c & 0x3F);
            }
        }
        if (!ok || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(U'\uFFFD');
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

namespace {

struct Line {
    std::size_t begin = 0, end = 0;  // code points [begin, end)
    float width = 0;
};

// Whole-pixel edges a clipped text is cut at.
struct Clip {
    float min_x, min_y, max_x, max_y;
};

// Cuts a glyph's bitmap to the clip box at whole pixels (its corners are whole pixels); false
// when nothing of it is left.
bool cut(PlacedGlyph& g, const Clip& box) {
    const int left = static_cast<int>(std::max(0.0f, box.min_x - g.min.x));
    const int right = static_cast<int>(std::max(0.0f, g.max.x - box.max_x));
    const int below = static_cast<int>(std::max(0.0f, box.min_y - g.min.y));
    const int above = static_cast<int>(std::max(0.0f, g.max.y - box.max_y));
    if (left + right >= g.width || below + above >= g.height) {
        return false;
    }
    g.min += Vec2(static_cast<float>(left), static_cast<float>(below));
    g.max -= Vec2(static_cast<float>(right), static_cast<float>(above));
    g.atlas_x += left;
    g.atlas_y += above;  // the bitmap's top row is at max.y
    g.width -= left + right;
    g.height -= below + above;
    return true;
}

// Punctuation that belongs to the end of what comes before it, so a line may not begin with it:
// commas, stops, colons, closing brackets and quotes, Chinese and Latin.
bool closes_phrase(char32_t c) {
    static constexpr std::u32string_view marks = U"，。、；：？！）」』》〉】〕”’…,.;:?!)]}%";
    return marks.find(c) != std::u32string_view::npos;
}

}  // namespace

float layout_text(GlyphAtlas& atlas, std::string_view text, const UiRect& rect, float font_pixels,
                  std::vector<PlacedGlyph>& out, float scroll, bool clip) {
    out.clear();
    if (!(font_pixels > 0) || !std::isfinite(font_pixels)) {
        return 0.0f;
    }
    if (!std::isfinite(scroll)) {
        scroll = 0.0f;
    }
    const int px = GlyphAtlas::clamp_size(static_cast<int>(std::lround(font_pixels)));
    const std::u32string cps = decode_utf8(text);
    std::vector<float> advance(cps.size());
    for (std::size_t i = 0; i < cps.size(); ++i) {
        advance[i] = cps[i] == U'\n' ? 0.0f : atlas.glyph(cps[i], px).advance;
    }

    const float max_width = rect.size().x;
    std::vector<Line> lines;
    Line line;
    std::size_t last_space = std::string::npos;
    for (std::size_t i = 0; i < cps.size(); ++i) {
        if (cps[i] == U'\n') {
            line.end = i;
            lines.push_back(line);
            line = {i + 1, i + 1, 0};
            last_space = std::string::npos;
            continue;
        }
        if (line.width + advance[i] > max_width && i > line.begin) {
            if (last_space != std::string::npos && last_space > line.begin) {
                // Break at the space: it ends this line and the word moves down.
                line.end = last_space;
                lines.push_back(line);
                line = {last_space + 1, last_space + 1, 0};
                for (std::size_t k = line.begin; k < i; ++k) {
                    line.width += advance[k];
                }
            } else {
                // A closing mark never begins a line: the character before it goes down too.
                std::size_t at = i;
                if (closes_phrase(cps[i]) && at - 1 > line.begin && cps[at - 1] != U' ') {
                    --at;
                }
                line.end = at;
                lines.push_back(line);
                line = {at, at, 0};
                for (std::size_t k = at; k < i; ++k) {
                    line.width += advance[k];
                }
            }
            last_space = std::string::npos;
        }
        if (cps[i] == U' ') {
            last_space = i;
        }
        line.width += advance[i];
    }
    line.end = cps.size();
    lines.push_back(line);
    for (Line& l : lines) {
        l.width = 0;
        for (std::size_t k = l.begin; k < l.end; ++k) {
            l.width += advance[k];
        }
    }

    const GlyphAtlas::Metrics m = atlas.metrics(px);
    const bool single = lines.size() == 1;
    // Whole pixels, so glyph bitmaps land on pixels unfiltered (and are cut at whole rows).
    float baseline = std::round(
        (single ? rect.center().y + m.line_height * 0.5f - m.ascender : rect.max.y - m.ascender) +
        scroll);
    const Clip box{std::round(rect.min.x), std::round(rect.min.y), std::round(rect.max.x),
                   std::round(rect.max.y)};
    for (const Line& l : lines) {
        const float top = baseline + m.ascender;
        const float bottom = top - m.line_height;
        if (clip) {
            if (bottom >= box.max_y) {
                baseline -= m.line_height;
                continue;  // scrolled out above
            }
            if (top <= box.min_y) {
                break;  // this line and the rest lie below
            }
        } else if (!single && bottom < rect.min.y - 0.5f) {
            break;  // this line would not fit above the rectangle's bottom edge
        }
        float pen = single ? rect.center().x - l.width * 0.5f : rect.min.x;
        for (std::size_t k = l.begin; k < l.end; ++k) {
            const GlyphAtlas::Glyph& g = atlas.glyph(cps[k], px);
            if (g.missing) {
                PlacedGlyph p;
                p.missing = true;
                p.min = {pen + g.advance * 0.1f, baseline};
                p.max = {pen + g.advance * 0.9f, baseline + px * 0.7f};
                // A cut outline would look like a different box: shown whole or not at all.
                if (!clip || (p.min.x >= box.min_x && p.max.x <= box.max_x &&
                              p.min.y >= box.min_y && p.max.y <= box.max_y)) {
                    out.push_back(p);
                }
            } else if (g.width > 0 && g.height > 0) {
                PlacedGlyph p;
                p.min = {std::round(pen) + g.bearing_x, baseline + g.bearing_y - g.height};
                p.max = {p.min.x + g.width, baseline + g.bearing_y};
                p.atlas_x = g.x;
                p.atlas_y = g.y;
                p.width = g.width;
                p.height = g.height;
                if (!clip || cut(p, box)) {
                    out.push_back(p);
                }
            }
            pen += g.advance;
        }
        baseline -= m.line_height;
    }
    return static_cast<float>(lines.size()) * m.line_height;
}

}  // namespace viza::gles
