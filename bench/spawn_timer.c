/* Times whole processes with nothing between the clock and the process: each
 * is started with posix_spawn and timed to its end (waitpid), with no shell
 * around it. The programs take turns, round after round, so that whatever
 * the machine does meanwhile falls on all of them alike; each figure is the
 * median of its rounds, with the first and third quartile.
 *
 *   spawn_timer ROUNDS [-i INPUT] [-o OUTPUT] -- NAME PROGRAM ARG... [-- NAME PROGRAM ARG...]...
 *
 * PROGRAM is looked up in PATH. Its standard input comes from INPUT
 * (default /dev/null), its standard output goes to OUTPUT (default
 * /dev/null; truncated before each run) and its standard error to
 * /dev/null; a program that fails (not exit 0) stops the timer with a
 * message and exit 1. One round (ROUNDS 1) times a single run. The output,
 * one line a program, in microseconds:
 *
 *   NAME median Q1 Q3
 *
 *   cc -O2 spawn_timer.c -o spawn_timer
 */
#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>

extern char** environ;

enum { kMaxPrograms = 16 };

struct Program {
  const char* name;
  char** argv; /* null-terminated, inside the timer's own argv */
  long* samples;
};

static long Microseconds(const struct timespec* from, const struct timespec* to) {
  return (to->tv_sec - from->tv_sec) * 1000000L + (to->tv_nsec - from->tv_nsec) / 1000L;
}

static int CompareLongs(const void* a, const void* b) {
  const long x = *(const long*)a, y = *(const long*)b;
  return (x > y) - (x < y);
}

static int Usage(void) {
  fprintf(stderr,
          "usage: spawn_timer ROUNDS [-i INPUT] [-o OUTPUT] -- NAME PROGRAM ARG..."
          " [-- NAME PROGRAM ARG...]...\n");
  return 2;
}

static long Run(const struct Program* program, const posix_spawn_file_actions_t* actions) {
  struct timespec start, end;
  pid_t pid;
  int status;
  clock_gettime(CLOCK_MONOTONIC, &start);
  const int error = posix_spawnp(&pid, program->argv[0], actions, NULL, program->argv, environ);
  if (error != 0) {
    fprintf(stderr, "spawn_timer: cannot start %s: %s\n", program->argv[0], strerror(error));
    exit(1);
  }
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      perror("spawn_timer: waitpid");
      exit(1);
    }
  }
  clock_gettime(CLOCK_MONOTONIC, &end);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fprintf(stderr, "spawn_timer: %s (%s) failed\n", program->name, program->argv[0]);
    exit(1);
  }
  return Microseconds(&start, &end);
}

int main(int argc, char** argv) {
  if (argc < 5) return Usage();
  char* end;
  const long rounds = strtol(argv[1], &end, 10);
  if (*end != '\0' || rounds < 1 || rounds > 1000000) return Usage();
  const char* input = "/dev/null";
  const char* output = "/dev/null";
  int first = 2;
  while (first + 1 < argc && (strcmp(argv[first], "-i") == 0 || strcmp(argv[first], "-o") == 0)) {
    if (argv[first][1] == 'i') {
      input = argv[first + 1];
    } else {
      output = argv[first + 1];
    }
    first += 2;
  }
  if (first >= argc || strcmp(argv[first], "--") != 0) return Usage();

  struct Program programs[kMaxPrograms];
  int count = 0;
  for (int i = first; i < argc;) {
    /* argv[i] is "--": a name and a program follow. */
    if (i + 2 >= argc || strcmp(argv[i + 1], "--") == 0 || strcmp(argv[i + 2], "--") == 0 ||
        count == kMaxPrograms) {
      return Usage();
    }
    programs[count].name = argv[i + 1];
    programs[count].argv = &argv[i + 2];
    programs[count].samples = calloc((size_t)rounds, sizeof(long));
    if (programs[count].samples == NULL) return 1;
    int next = i + 3;
    while (next < argc && strcmp(argv[next], "--") != 0) ++next;
    argv[next < argc ? next : argc] = NULL; /* ends this program's arguments */
    ++count;
    i = next;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input, O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  for (long r = 0; r < rounds; ++r) {
    for (int p = 0; p < count; ++p) programs[p].samples[r] = Run(&programs[p], &actions);
  }
  for (int p = 0; p < count; ++p) {
    long* s = programs[p].samples;
    qsort(s, (size_t)rounds, sizeof(long), CompareLongs);
    printf("%s %ld %ld %ld\n", programs[p].name, s[(rounds - 1) / 2], s[(rounds - 1) / 4],
           s[(3 * (rounds - 1)) / 4]);
  }
  return 0;
}
