/* Faults in the calls that change files, for the fault-injection test:
 * loaded into kurvo or tikrfix with LD_PRELOAD, it counts each call of
 * write, pwrite, fsync, fdatasync, ftruncate, fallocate, rename and close
 * the program makes, and makes the Nth one fail, or raises a signal in it.
 *
 *   KURVO_FAULT_AT=N      the call that fails (from 1); none when unset or 0
 *   KURVO_FAULT_ERRNO=E   the error it fails with (default EIO); an
 *                         interrupted call (EINTR) has done nothing, except
 *                         close, which closes as Linux does
 *   KURVO_FAULT_SIGNAL=S  instead of failing, the call raises S and then
 *                         goes on: the signal comes while it runs
 *   KURVO_FAULT_SPARE=0,2 descriptors whose calls are neither counted nor
 *                         failed (the error stream, whose messages the test
 *                         reads)
 *   KURVO_FAULT_COUNT=F   at the program's end, the number of calls counted
 *                         is written to the file F
 *
 * The program's own calls only: the C library's calls inside itself (a
 * FILE's flush) do not pass here. */
#define _GNU_SOURCE  // NOLINT(bugprone-reserved-identifier): the C library's own name
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

static long calls = 0;
static long failAt = 0;
static int failErrno = EIO;
static int raiseSignal = 0;
static int spare[8];
static int spareCount = 0;
/* The program's own code: the loaded segments of its executable. */
static uintptr_t programStart[16];
static uintptr_t programEnd[16];
static int programSegments = 0;

static int FindProgram(struct dl_phdr_info* info, size_t size, void* data) {
  (void)size;
  (void)data;
  for (int i = 0; i < info->dlpi_phnum && programSegments < 16; ++i) {
    const ElfW(Phdr)* segment = &info->dlpi_phdr[i];
    if (segment->p_type != PT_LOAD) continue;
    programStart[programSegments] = info->dlpi_addr + segment->p_vaddr;
    programEnd[programSegments] = info->dlpi_addr + segment->p_vaddr + segment->p_memsz;
    ++programSegments;
  }
  return 1; /* the first object is the program itself */
}

static int FromProgram(const void* caller) {
  const uintptr_t at = (uintptr_t)caller;
  for (int i = 0; i < programSegments; ++i) {
    if (at >= programStart[i] && at < programEnd[i]) return 1;
  }
  return 0;
}

__attribute__((constructor)) static void Start(void) {
  const char* at = getenv("KURVO_FAULT_AT");
  const char* error = getenv("KURVO_FAULT_ERRNO");
  const char* signal = getenv("KURVO_FAULT_SIGNAL");
  const char* spared = getenv("KURVO_FAULT_SPARE");
  dl_iterate_phdr(FindProgram, NULL);
  if (at != NULL) failAt = atol(at);
  if (error != NULL) failErrno = atoi(error);
  if (signal != NULL) raiseSignal = atoi(signal);
  for (const char* p = spared; p != NULL && *p != '\0' && spareCount < 8;) {
    spare[spareCount++] = atoi(p);
    p = strchr(p, ',');
    if (p != NULL) ++p;
  }
}

__attribute__((destructor)) static void Finish(void) {
  const char* count = getenv("KURVO_FAULT_COUNT");
  if (count == NULL) return;
  FILE* file = fopen(count, "w");
  if (file == NULL) return;
  fprintf(file, "%ld\n", calls);
  fclose(file);
}

static int Spared(int fd) {
  for (int i = 0; i < spareCount; ++i) {
    if (spare[i] == fd) return 1;
  }
  return 0;
}

/* Counts the call when the program made it; true when it is to fail
 * (errno is then set). */
static int Fails(int fd, const void* caller) {
  if (!FromProgram(caller) || (fd >= 0 && Spared(fd))) return 0;
  if (++calls != failAt) return 0;
  if (raiseSignal != 0) {
    raise(raiseSignal);
    return 0;
  }
  errno = failErrno;
  return 1;
}

/* The next definition of the call: the C library's (or a sanitizer's). Its
 * arguments are names, which take no parentheses. */
/* NOLINTBEGIN(bugprone-macro-parentheses) */
#define NEXT(name, real)  \
  __typeof__(&name) real; \
  *(void**)(&real) = dlsym(RTLD_NEXT, #name)
/* NOLINTEND(bugprone-macro-parentheses) */
#define CALLER __builtin_return_address(0)

ssize_t write(int fd, const void* data, size_t size) {
  NEXT(write, real);
  if (Fails(fd, CALLER)) return -1;
  return real(fd, data, size);
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
  NEXT(pwrite, real);
  if (Fails(fd, CALLER)) return -1;
  return real(fd, data, size, offset);
}

ssize_t pwrite64(int fd, const void* data, size_t size, off64_t offset) {
  NEXT(pwrite64, real);
  if (Fails(fd, CALLER)) return -1;
  return real(fd, data, size, offset);
}

int fsync(int fd) {
  NEXT(fsync, real);
  if (Fails(fd, CALLER)) return -1;
  return real(fd);
}

int fdatasync(int fd) {
  NEXT(fdatasync, real);
  if (Fails(fd, CALLER)) return -1;
  return real(fd);
}

int ftruncate(int fd, off_t size) {
  NEXT(ftruncate, real);
  if (Fails(fd, CALLER)) return -1;
  return real(fd, size);
}

int fallocate(int fd, int mode, off_t offset, off_t size) {
  NEXT(fallocate, real);
  if (Fails(fd, CALLER)) return -1;
  return real(fd, mode, offset, size);
}

int rename(const char* from, const char* to) {
  NEXT(rename, real);
  if (Fails(-1, CALLER)) return -1;
  return real(from, to);
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
  NEXT(renameat, real);
  if (Fails(-1, CALLER)) return -1;
  return real(fromFolder, from, toFolder, to);
}

int close(int fd) {
  NEXT(close, real);
  if (Fails(fd, CALLER)) {
    const int saved = errno;
    real(fd);
    errno = saved;
    return -1;
  }
  return real(fd);
}
