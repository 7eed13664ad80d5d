#include "game/progress/name_order.h"

namespace viza {

namespace {

bool is_upper(unsigned char c) {
    return c >= 'A' && c <= 'Z';
}
bool is_lower(unsigned char c) {
    return c >= 'a' && c <= 'z';
}
bool is_digit(unsigned char c) {
    return c >= '0' && c <= '9';
}

// The first-level weight: group (symbols, digits, letters, beyond ASCII) and place in it.
int primary(unsigned char c) {
    if (c >= 0x80) {
        return 0x300 + c;
    }
    if (is_upper(c)) {
        return 0x200 + (c - 'A');
    }
    if (is_lower(c)) {
        return 0x200 + (c - 'a');
    }
    if (is_digit(c)) {
        return 0x100 + (c - '0');
    }
    return c;
}

}  // namespace

int compare_names(std::string_view a, std::string_view b) {
    const std::size_t common = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < common; ++i) {
        const int pa = primary(static_cast<unsigned char>(a[i]));
        const int pb = primary(static_cast<unsigned char>(b[i]));
        if (pa != pb) {
            return pa < pb ? -1 : 1;
        }
    }
    if (a.size() != b.size()) {
        return a.size() < b.size() ? -1 : 1;
    }
    // Same letters: case decides, lower case first, at the first place it differs.
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) {
            return is_lower(static_cast<unsigned char>(a[i])) ? -1 : 1;
        }
    }
    return 0;
}

}  // namespace viza
