// The terminal frontend: the virtual PC's screen drawn in the terminal
// (text as text, graphics as sixel images, braille or blocks, with their
// texts as text), redrawn on resize, keys read in raw mode. Used when no
// window can be opened, or on --terminal.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/cli/terminal_graphics.h"
#include "host/interactive_frontend.h"
#include "host/terminal/terminal_keys.h"
#include "host/terminal/terminal_mode.h"
#include "host/terminal/terminal_screen.h"
#include "platform/scanout.h"

namespace host {

class TerminalFrontend : public InteractiveFrontend {
 public:
  // Takes over the terminal on standard input and output, asking it what
  // it draws unless `graphics` says. Returns nullptr with the reason when
  // they are no terminal.
  static std::unique_ptr<TerminalFrontend> Open(Session& session,
                                                std::optional<TerminalGraphics> graphics,
                                                std::string* error);

  void Finish(platform::Machine& machine, const platform::MachineStop& stop) override;
  // On the terminal's last row, at once: the error stream is held back
  // until the terminal is given back.
  void ShowNote(const std::string& note) override;

 protected:
  void PumpEvents(platform::Machine& machine, int timeoutMilliseconds) override;
  void Show(platform::Machine& machine) override;

 private:
  TerminalFrontend(Session& session, std::unique_ptr<TerminalMode> mode, TerminalGraphics graphics,
                   bool editsParts, int cellWidth, int cellHeight);
  // Writes what changed on the screen (all of it after a resize), and the
  // note over it.
  void Draw(bool whole);
  void UpdateSize();
  void ReadKeys(platform::Machine& machine);
  void QueueAll(const std::vector<uint16_t>& keys);
  // The note over the last row, while there is one ("" otherwise).
  std::string NoteBytes() const;
  // The last row as the picture has it again, once the note's time is up.
  void EndNoteWhenDue();

  std::unique_ptr<TerminalMode> mode_;
  TerminalKeyDecoder decoder_;
  std::chrono::steady_clock::time_point pendingSince_;
  platform::IndexedPicture picture_;
  TerminalScreen screen_;
  int columns_ = 80;
  int rows_ = 24;
  // A cell's pixels: from the terminal's size in pixels, else its answer.
  int cellWidth_ = 0;
  int cellHeight_ = 0;
  int answeredCellWidth_ = 0;
  int answeredCellHeight_ = 0;
  std::string note_;
  std::optional<std::chrono::steady_clock::time_point> noteEnds_;
};

}  // namespace host
