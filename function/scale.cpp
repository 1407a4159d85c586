/*
 * Defines the program-wide scale; its initial value and ResetScale must agree on 10.
 */
#include "function/scale.h"

namespace kurvo {

int16_t scale = 10;

void ResetScale() { scale = 10; }

}  // namespace kurvo
