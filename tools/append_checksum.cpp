// append_checksum FILE...: stamps each file with the checksum trailer that
// kurvo checks at start-up (see shell/checksum_trailer.h). Running it again
// on a stamped file replaces the trailer, so it can be rerun after anything
// that rewrites the file (an install, a strip).
#include <cstdio>
#include <cstring>
#include <string>

#include "shell/checksum_trailer.h"

int main(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0) {
    std::fprintf(argc < 2 ? stderr : stdout,
                 "usage: append_checksum FILE...\n"
                 "Appends (or renews) the checksum trailer that kurvo checks at start-up.\n");
    return argc < 2 ? 2 : 0;
  }
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    std::string error;
    if (!kurvo::WriteChecksumTrailer(argv[i], &error)) {
      std::fprintf(stderr, "append_checksum: %s\n", error.c_str());
      status = 1;
    }
  }
  return status;
}
