// tikrfix's console on a Linux terminal or a pipe: output goes to standard
// output, lines and keys come from standard input.
//
// The end of input at any read ends the program with exit code 0. A console
// that cannot be written or read ends it with the run time's I/O error
// report.
//
// On a terminal Ctrl-C (SIGINT) is a console break: it ends the program
// with exit code 255 at its next console input, or when a scan checks for
// it. Output that was begun is finished first. SIGQUIT, SIGTERM and SIGHUP end it as they would,
// and put the terminal's settings back first if the answer key is being read in raw mode. A signal
// ignored when the program started stays ignored.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tikrfix {

// Starts a run: on a terminal the signals above are caught from here on.
void StartConsole();
// Ends the program as a console break does when Ctrl-C has been typed.
void CheckConsoleBreak();

// Clears the terminal; writes nothing when standard output is not one, so
// that the output of a scripted run holds only the dialogue.
void ClearScreen();
// Output is written in batches (at once on a terminal); every read of
// input writes what is pending first.
void WriteText(std::string_view text);
void WriteLineEnd();  // CR LF, as the run time writes it
void FlushConsole();

// The longest line kept; the rest of a longer line is read and dropped.
constexpr std::size_t kLineLimit = 255;

// Reads one line without its line end (LF, or CR LF). Keys typed ahead
// while the answer key was read (see ReadKey) are echoed and edited here as
// the terminal would have, and a CR among them ends a line.
std::string ReadLine();
// Reads one key without echo: in raw mode on a terminal (the terminal's
// settings are always put back), else the next byte of input. Ctrl-C on a
// terminal ends the program with exit code 255, as a console break does;
// Ctrl-D there is the end of input. Keys that came with the key or before
// the terminal was back in its own mode are kept, in order, for the reads
// after it.
uint8_t ReadKey();

// Ends a run: writes what is pending; on a terminal the cursor goes to a
// fresh line. The signals are let go.
void FinishConsole();

// For tests: the descriptors the console uses (0 and 1 by default), with
// nothing of earlier input kept.
void SetConsoleFiles(int input, int output);
void ResetConsole();

}  // namespace tikrfix
