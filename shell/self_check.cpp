/*
 * Ends the program with a message when the checksum trailer check reports kChanged; on every other
 * result it simply returns.
 */
#include "shell/self_check.h"

#include <cstdio>

#include "platform/exit.h"
#include "shell/checksum_trailer.h"

namespace kurvo {

void RunSelfCheck(const char* path) {
  if (VerifyChecksumTrailer(path) != ChecksumState::kChanged) return;
  std::fputs("kurvo: this program file has been changed since it was built; reinstall it.\n",
             stderr);
  platform::ExitProgram(kChangedProgramExitCode);
}

}  // namespace kurvo
