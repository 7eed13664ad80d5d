#pragma once

#include <string_view>

namespace viza {

// The order in which the wardrobe sorts its models by object name, as a culture-aware default
// comparison orders them (the scene data is arranged for that order). Text order, not numeric:
// "Skin1" < "Skin10" < "Skin2".
//
// For ASCII: punctuation, symbols and spaces come first (in code order), then digits, then
// letters in alphabetical order whatever their case ("apple" < "Banana"); names equal but for
// case put the lower-case one first at the first place they differ ("skin" < "Skin"). Other
// bytes (UTF-8 beyond ASCII, such as Chinese names) come after all ASCII, in code-point order.
// A total order: names that compare equal are identical.
int compare_names(std::string_view a, std::string_view b);

inline bool name_less(std::string_view a, std::string_view b) {
    return compare_names(a, b) < 0;
}

}  // namespace viza
