/*
 * Builds small WAV files in memory so that audio tests need no sound files of their own.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "tests/support/temp_folder.h"

namespace viza::test {

// A mono 16-bit WAV file of `frames` frames at `rate` Hz holding a ramp.
inline std::vector<std::uint8_t> tone_wav(int rate, int frames) {
    std::vector<std::uint8_t> b;
    // Writes the lowest n bytes of v, lowest byte first, as WAV requires.
    auto put = [&b](std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) {
            b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        }
    };
    const auto data = static_cast<std::uint32_t>(frames * 2);
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out the first 8 bytes: 100 frames give 200 data bytes, a size of 236
    // and a file of 244 bytes.
    put(36 + data, 4);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(static_cast<std::uint32_t>(rate), 4);
    put(static_cast<std::uint32_t>(rate * 2), 4);
    put(2, 2);
    put(16, 2);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    put(data, 4);
    for (int i = 0; i < frames; ++i) {
        put(static_cast<std::uint16_t>(static_cast<std::int16_t>(i * 8 % 16000)), 2);
    }
    return b;
}

}  // namespace viza::test
