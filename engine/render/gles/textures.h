#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/render/gles/gl_api.h"

namespace viza::gles {

// How a texture is sampled.
struct TextureOptions {
    bool repeat = true;   // false: clamp to the edge
    bool mipmaps = true;  // a mip chain, bilinear within the nearer level; false: plain linear
};

// Uploads `width` x `height` RGBA8 pixels (top row first, 4 bytes a pixel, rows packed) to a new
// 2D texture and returns its name, or 0 when the size is not positive, the pixels are fewer than
// the size needs or the context refuses (the GL error is cleared). Leaves texture unit 0 bound
// to the new texture. The caller owns it: glDeleteTextures while the context is current.
GLuint upload_rgba8_texture(const GlApi& gl, int width, int height,
                            std::span<const std::uint8_t> pixels,
                            const TextureOptions& options = {});

// The bytes the textures made by upload_rgba8_texture hold in the GL (4 a texel, a third more
// for a mip chain), summed over the process' life; deleted textures are not taken off.
std::size_t rgba8_texture_bytes_uploaded();

}  // namespace viza::gles
