#pragma once

#include <array>
#include <string_view>

namespace viza::wardrobe {

// The whole wardrobe: an item is known by its index in its kind's table, and that index is also
// the name of its buttons' scene objects ("0", "1", ...). Item 0 of every kind is "无" (none),
// owned from the start. The saved ownership arrays have exactly these lengths.
inline constexpr std::array<std::string_view, 4> uniform_names = {
    "无",
    "运动背心",
    "运动服",
    "特殊制服",
};
inline constexpr std::array<std::string_view, 9> glasses_names = {
    "无",       "黑色眼镜",   "红色眼镜",   "蓝色眼镜", "绿色眼镜",
    "黄色眼镜", "蓝紫色眼镜", "粉色色眼镜", "棕色眼镜",
};
inline constexpr std::array<std::string_view, 12> accessory_names = {
    "无",         "装饰耳机", "魔鬼的角", "护士帽",     "驴耳发箍", "皇冠",
    "天使的光环", "猫耳发箍", "圣诞帽",   "哥特式头带", "草帽",     "纸帽子",
};

inline constexpr int uniform_count = static_cast<int>(uniform_names.size());
inline constexpr int glasses_count = static_cast<int>(glasses_names.size());
inline constexpr int accessory_count = static_cast<int>(accessory_names.size());

// Coins.
inline constexpr int uniform_price = 200;
inline constexpr int glasses_price = 50;
inline constexpr int accessory_price = 50;

// What is written on the button of an owned item.
inline constexpr std::string_view acquired_caption = "已获得";

}  // namespace viza::wardrobe
