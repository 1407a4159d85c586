/* Times one run of a program with no shell between the clock and it:
 * posix_spawn, then waitpid, on the monotonic clock.
 *
 *   spawn_time [-i INPUT] [-o OUTPUT] PROGRAM [ARG...]
 *
 * Standard input comes from INPUT (default /dev/null), standard output goes
 * to OUTPUT (default /dev/null, truncated first); standard error is the
 * timer's. Prints the time in nanoseconds on a line of its own. Exit status
 * 0 when the program exited with 0, 1 when it did not (what it ended with
 * goes to standard error), 2 for a usage error or a failed spawn. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

static long long Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

int main(int argc, char** argv) {
  const char* input = "/dev/null";
  const char* output = "/dev/null";
  int opt;
  while ((opt = getopt(argc, argv, "+i:o:")) != -1) {
    if (opt == 'i') {
      input = optarg;
    } else if (opt == 'o') {
      output = optarg;
    } else {
      fprintf(stderr, "usage: spawn_time [-i INPUT] [-o OUTPUT] PROGRAM [ARG...]\n");
      return 2;
    }
  }
  if (optind >= argc) {
    fprintf(stderr, "usage: spawn_time [-i INPUT] [-o OUTPUT] PROGRAM [ARG...]\n");
    return 2;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input, O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid;
  const long long start = Now();
  const int spawned = posix_spawnp(&pid, argv[optind], &actions, NULL, argv + optind, environ);
  if (spawned != 0) {
    fprintf(stderr, "spawn_time: cannot run %s: %s\n", argv[optind], strerror(spawned));
    return 2;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  const long long took = Now() - start;
  posix_spawn_file_actions_destroy(&actions);
  printf("%lld\n", took);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return 0;
  if (WIFEXITED(status)) {
    fprintf(stderr, "spawn_time: %s exited with %d\n", argv[optind], WEXITSTATUS(status));
  } else {
    fprintf(stderr, "spawn_time: %s ended by signal %d\n", argv[optind], WTERMSIG(status));
  }
  return 1;
}
