// The printer of an interactive run without --printer: each printout is
// rendered as a 9-pin printer would print it and saved as
// kurvo-print-N.png in the current folder (or the pictures folder: see
// host/files/pictures_folder.h), and the session tells the person where.
#pragma once

#include <memory>

#include "host/printer/printer_sink.h"
#include "host/session.h"

namespace host {

std::unique_ptr<PrinterSink> MakeInteractivePrinter(Session& session);

}  // namespace host
