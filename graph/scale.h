// The Scale: 1, 10, 100, 1000 or 10000; ten tick spacings stand for Scale
// units.
#pragma once

#include <cstdint>

namespace kurvo {

extern int16_t scale;

void ResetScale();  // 10

}  // namespace kurvo
