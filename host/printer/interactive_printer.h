// The printer of an interactive run without --printer: each printout is
// rendered as a 9-pin printer would print it and saved in the current
// folder as kurvo-print-N.png, and the error stream says where.
#pragma once

#include <memory>
#include <ostream>

#include "host/printer/printer_sink.h"

namespace host {

std::unique_ptr<PrinterSink> MakeInteractivePrinter(std::ostream& err);

}  // namespace host
