// The program's side of the web page (kurvo_page.js): the inputs a person
// gives, the picture, the files offered as downloads, and the start and end
// of each run. Every call goes from the program to the page; the page calls
// back only into web_main.cpp's kurvo_web_map_key and kurvo_web_text_keys,
// which keep no state, and kurvo_web_describe, which only reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace web {

// What TakePageInput returns besides BIOS key words (0000h to FFFFh).
constexpr int kNoInput = -1;
constexpr int kScreenshotInput = 0x10001;  // the screenshot button, or F12
constexpr int kStopInput = 0x10002;        // another machine was chosen

// Sleeps in the browser's event loop until the page holds an input, or for
// timeoutMilliseconds (-1: no limit; 0: only long enough for the browser to
// deliver what the person did meanwhile).
void WaitForPageInput(int timeoutMilliseconds);
// The oldest input the page holds, or kNoInput; Peek leaves it there.
int PeekPageInput();
int TakePageInput();

// Draws the picture, width * height RGBA dots, on the page's canvas.
void ShowOnPage(const uint8_t* rgba, int width, int height);

// Offers the file at path (in the program's memory file system) to the
// person as a download named name.
bool OfferDownload(const std::string& path, const std::string& name, std::string* error);

// Sleeps until the page starts a run; returns its command line (without
// the program's name), as the page made it from its link or its controls.
std::vector<std::string> WaitForRunRequest();
// The run ended with this exit code.
void ReportRunEnded(int exitCode);

}  // namespace web
