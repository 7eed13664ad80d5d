#include "engine/render/gles/textures.h"

#include <atomic>

namespace viza::gles {

namespace {
std::atomic<std::size_t> uploaded_bytes{0};
}  // namespace

std::size_t rgba8_texture_bytes_uploaded() {
    return uploaded_bytes.load(std::memory_order_relaxed);
}

GLuint upload_rgba8_texture(const GlApi& gl, int width, int height,
                            std::span<const std::uint8_t> pixels, const TextureOptions& options) {
    if (width <= 0 || height <= 0 ||
        pixels.size() / 4 / static_cast<std::size_t>(width) < static_cast<std::size_t>(height)) {
        return 0;
    }
    while (gl.GetError() != GL_NO_ERROR) {
    }
    GLuint texture = 0;
    gl.GenTextures(1, &texture);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, texture);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Rows go up the texture in the order given, so texture coordinate v = 0 is the image's top
    // row, as glTF and most image files have it.
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                  pixels.data());
    const GLint wrap = options.repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (options.mipmaps) {
        // The nearer mip level, filtered within it: a software rasteriser pays for every texel
        // it reads, and blending two levels doubles that for a difference hard to see.
        gl.GenerateMipmap(GL_TEXTURE_2D);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    } else {
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    }
    if (gl.GetError() != GL_NO_ERROR) {
        gl.DeleteTextures(1, &texture);
        return 0;
    }
    const std::size_t level0 =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    uploaded_bytes.fetch_add(options.mipmaps ? level0 * 4 / 3 : level0, std::memory_order_relaxed);
    return texture;
}

}  // namespace viza::gles
