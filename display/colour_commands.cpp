// Placeholder until the colour and mode commands land.
#include "display/colour_commands.h"

namespace kurvo {

void SelectColours() {}
void CycleGraphicsMode() {}

}  // namespace kurvo
