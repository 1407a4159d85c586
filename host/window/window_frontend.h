// The window frontend (SDL2): the adapter's picture scaled to the window
// in the display's 4:3 shape with crisp pixels, the person's keys as the
// BIOS gives them, F11 for full screen, F12 for a screenshot in the
// current folder (or the pictures folder), notes of what was saved in the
// title for a few seconds. Closing the window ends the run (exit code 0), and
// so does another client destroying it; a lost connection to the display
// ends it with exit code 1; INT, TERM and HUP end it as a close does, and
// then the process by that signal (host/window/ending_signals.h).
#pragma once

#include <SDL.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "host/interactive_frontend.h"
#include "host/window_icon.h"

namespace host {

class WindowFrontend : public InteractiveFrontend {
 public:
  // Opens the window with its title and icon (none when its size is 0).
  // Returns nullptr with the reason when there is no display to open it on.
  static std::unique_ptr<WindowFrontend> Open(Session& session, const std::string& title,
                                              const WindowIcon& icon, std::string* error);
  ~WindowFrontend() override;

  void Finish(platform::Machine& machine, const platform::MachineStop& stop) override;
  // In the title, after the machine's name.
  void ShowNote(const std::string& note) override;

 protected:
  void PumpEvents(platform::Machine& machine, int timeoutMilliseconds) override;
  void Show(platform::Machine& machine) override;

 private:
  WindowFrontend(Session& session, const std::string& title)
      : InteractiveFrontend(session), title_(title) {}
  // True when the event gave the PC a key.
  bool Handle(platform::Machine& machine, const SDL_Event& event);
  // The texture again, into the 4:3 box that fits the window.
  void Draw();
  void SaveScreenshot(platform::Machine& machine);
  // Sleeps until the display has something for SDL, a signal came, or the
  // time is up (-1: no limit).
  void WaitForEvents(int timeoutMilliseconds);
  // Stops the machine when the window or its display is gone, or a signal
  // came.
  void StopIfEnded();
  void Close();
  // The wait of PumpEvents, cut short to the end of the note's time; the
  // title again once it is over.
  int WaitUntilNoteEnds(int timeoutMilliseconds) const;
  void EndNoteWhenDue();

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int textureWidth_ = 0;
  int textureHeight_ = 0;
  // The key press just handled gave the PC its key (or none); the text
  // input the desktop makes of it is not typed again.
  bool swallowText_ = false;
  bool fullscreen_ = false;
  std::string title_;
  // While a note is in the title: when it goes.
  std::optional<std::chrono::steady_clock::time_point> noteEnds_;
  bool abandoned_ = false;  // SDL is left as it is (see Close)
};

}  // namespace host
