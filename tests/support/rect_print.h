// rect_print.h -- rectangles as a failed check prints them
#pragma once

#include <ostream>

#include "platform/rect.h"

namespace platform {

inline void PrintTo(const Rect& r, std::ostream* os) {
    *os << "{" << r.x << ", " << r.y << ", " << r.width << "x" << r.height << "}";
}

}  // namespace platform
