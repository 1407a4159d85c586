// The Alt-L and Alt-M commands.
#pragma once

namespace kurvo {

void SelectColours();
void CycleGraphicsMode();

}  // namespace kurvo
