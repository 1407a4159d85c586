/*
 * Builds the dump as one JSON document: how the run ended, the video mode, the printer count, the
 * program's own report, the port trace if there is one, then memory as Base64. The program writes
 * through a JsonStateWriter, which keeps it from closing levels opened here. Memory is read with
 * Peek and Plane.
 */
#include "host/state/state_dump.h"

#include <vector>

#include "host/state/json_state_writer.h"
#include "host/state/json_writer.h"
#include "platform/bios.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/system_bus.h"

namespace host {
namespace {

const char* EndName(DumpEnd end) {
  switch (end) {
    case DumpEnd::kExit:
      return "exit";
    case DumpEnd::kKeysExhausted:
      return "keys-exhausted";
    case DumpEnd::kSnapshot:
      return "snapshot";
    case DumpEnd::kHostClosed:
      return "closed";
  }
  // Reached only by a value outside the enumerators.
  return "snapshot";
}

std::vector<uint8_t> PeekWindow(const platform::SystemBus& bus, uint16_t segment,
                                std::size_t size) {
  std::vector<uint8_t> bytes(size);
  uint32_t base = platform::LinearAddress(segment, 0);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = bus.Peek(base + static_cast<uint32_t>(i));
  return bytes;
}

}  // namespace

std::string MakeStateDump(platform::Machine& machine, const DumpFacts& facts,
                          const ProgramReport& reportProgram) {
  JsonWriter json;
  json.BeginObject();
  json.String("end", EndName(facts.end));
  if (facts.end == DumpEnd::kExit) {
    json.Number("exitCode", facts.exitCode);
  } else {
    // Null keeps "did not exit" apart from exit code 0.
    json.Null("exitCode");
  }

  platform::Registers regs;
  // AH = 0Fh asks the video BIOS for the current mode, which comes back in AL.
  regs.ax = 0x0F00;
  platform::VideoInterrupt(regs);
  json.Number("biosMode", regs.al());
  json.Number("printerBytes", facts.printerBytes);

  json.BeginObject("program");
  // Without a report function "program" is still there, as an empty object.
  if (reportProgram) {
    JsonStateWriter writer(json);
    reportProgram(writer);
    // Must come before the EndObject below, which would otherwise end an object the program left
    // open.
    writer.Close();
  }
  json.EndObject();

  // With tracing off the member is missing; with tracing on and no accesses it is an empty array.
  if (machine.portTracing()) {
    json.BeginArray("ports");
    for (const platform::PortAccess& access : machine.portTrace()) {
      json.BeginArray({}, true);
      json.String({}, access.isOut ? "out" : "in");
      json.Number({}, access.port);
      json.Number({}, access.value);
      json.EndArray();
    }
    json.EndArray();
  }

  const platform::SystemBus& bus = machine.bus();
  json.BeginObject("memory");
  // 64K from B0000h reaches BFFFFh, so the upper half covers the same addresses as the B800
  // window.
  std::vector<uint8_t> mono = PeekWindow(bus, 0xB000, 0x10000);
  json.Base64("B000", mono.data(), mono.size());
  std::vector<uint8_t> colour = PeekWindow(bus, 0xB800, 0x8000);
  json.Base64("B800", colour.data(), colour.size());
  json.BeginArray("planes");
  for (int plane = 0; plane < 4; ++plane) json.Base64({}, bus.Plane(plane), 0x10000);
  json.EndArray();
  std::vector<uint8_t> bda = PeekWindow(bus, platform::kBiosDataSegment, 256);
  json.Base64("bda", bda.data(), bda.size());
  json.EndObject();

  json.EndObject();
  return json.text();
}

}  // namespace host
