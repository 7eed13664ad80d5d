#pragma once

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace viza {

// A line of /proc/self/status in kB ("VmRSS:"), in megabytes; 0 where there is none.
inline double status_megabytes(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0) {
            return std::strtod(line.c_str() + std::strlen(key), nullptr) / 1024.0;
        }
    }
    return 0;
}

}  // namespace viza
