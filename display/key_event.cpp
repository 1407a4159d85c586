/*
 * Waits for keys through the BIOS and keeps the program's last key.
 */
#include "display/key_event.h"

#include "platform/bios.h"
#include "platform/exit.h"

namespace kurvo {

KeyEvent keyEvent;

void ReadBiosKey(uint8_t& character, uint8_t& scanCode) {
  platform::Registers regs;
  regs.set_ah(0x00);
  platform::KeyboardInterrupt(regs);
  character = regs.al();
  scanCode = regs.ah();
  // An arrow key also has character 0, but its scan code is nonzero.
  if (character == 3 || (character == 0 && scanCode == 0)) platform::ExitProgram(0);
}

void ResetKeyEvent() { keyEvent = KeyEvent{}; }

}  // namespace kurvo
