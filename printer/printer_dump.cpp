// Placeholder until the printer dump lands.
#include "printer/printer_dump.h"

namespace kurvo {

void PrintGraph() {}
uint8_t PollKey(uint8_t& scanCode) {
  scanCode = 0;
  return 0xFF;
}
void ResetPrinterState() {}

}  // namespace kurvo
