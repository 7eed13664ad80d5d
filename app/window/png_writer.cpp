#include "app/window/png_writer.h"

#include <png.h>

#include "app/run/output_file.h"

#include <cstdio>
#include <system_error>

namespace viza {

namespace {

// libpng reports failures by jumping back to the setjmp here; this function holds nothing that
// the jump could leave half done.
bool encode(png_structp png, png_infop info, std::FILE* out, int width, int height,
            const std::uint8_t* rgba, std::uint8_t* row) {
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // PNG stores the top row first, so the rows go out in reverse: for height 3, y runs 2, 1, 0.
    for (int y = height - 1; y >= 0; --y) {
        const std::uint8_t* src = rgba + static_cast<std::size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x) {
            row[x * 3 + 0] = src[x * 4 + 0];
            row[x * 3 + 1] = src[x * 4 + 1];
            row[x * 3 + 2] = src[x * 4 + 2];
        }
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

bool write_png(const std::filesystem::path& file, int width, int height,
               const std::vector<std::uint8_t>& rgba, std::string& error) {
    if (width <= 0 || height <= 0 ||
        rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        error = "no picture to write (the window has no size)";
        return false;
    }
    OutputFile out;
    if (!out.open(file, error)) {
        error = "cannot write the picture: " + error;
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
    bool ok =
        png && info && encode(png, info, out.stream(), width, height, rgba.data(), row.data());
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    if (!ok) {
        out.abandon();
        error = "cannot write the picture " + file.string();
    } else if (!out.commit(error)) {
        ok = false;
        error = "cannot write the picture: " + error;
    }
    return ok;
}

}  // namespace viza
