// The Scale: 1, 10, 100, 1000 or 10000; ten tick spacings stand for Scale
// units. It lives with the evaluator, whose failure value it sets; the axes
// and Alt-S, above, read and change it.
#pragma once

#include <cstdint>

namespace kurvo {

// Changed by Alt-S (SelectScale) and by --eval's command; the evaluator's
// failure value is 2 x scale.
extern int16_t scale;

// Program start: 10.
void ResetScale();

}  // namespace kurvo
