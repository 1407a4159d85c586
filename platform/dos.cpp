#include "platform/dos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <limits>

#include "platform/dos_services.h"
#include "platform/exit.h"
#include "platform/machine.h"

namespace platform {

namespace {

namespace e = run_time_error;
constexpr int kTooManyOpenFiles = 4;

DosServices& Dos() { return CurrentMachine().dos(); }

// The DOS error number for what the system said about an open.
int OpenError(int error) {
  switch (error) {
    case ENOENT:
      return e::kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return e::kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    default:
      return e::kAccessDenied;
  }
}

// A name with a NUL in it would open the file its first part names.
bool UsableName(const std::string& name, int* code) {
  if (name.find('\0') == std::string::npos) return true;
  *code = e::kFileNotFound;
  return false;
}

// Opening never blocks (a FIFO or a device would wait for its other end,
// a file under another program's lease for that program); the descriptor is
// made blocking again afterwards so that writes to a pipe wait as they
// should.
void MakeBlocking(int fd) {
  int fileFlags = ::fcntl(fd, F_GETFL);
  if (fileFlags >= 0) ::fcntl(fd, F_SETFL, fileFlags & ~O_NONBLOCK);
}

// Opens a host file that is not a directory. Returns the descriptor, or -1
// with the DOS error in *code.
int OpenHostFile(const std::string& name, int flags, int* code) {
  if (!UsableName(name, code)) return -1;
  int fd = ::open(name.c_str(), flags | O_NOCTTY | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) {
    *code = OpenError(errno);
    return -1;
  }
  struct stat info;
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(fd);
    *code = e::kAccessDenied;
    return -1;
  }
  MakeBlocking(fd);
  return fd;
}

// Opens an existing regular file for reading and writing. Opening a device
// or a FIFO for writing can do something of its own (a FIFO's waiting
// reader goes on, a tape rewinds), so what the name names is looked at
// first through a descriptor that opens nothing (O_PATH), and only a
// regular file is then opened, through that descriptor, so that it is the
// file that was looked at.
int OpenRegularFile(const std::string& name, int* code) {
  if (!UsableName(name, code)) return -1;
  int probe = ::open(name.c_str(), O_PATH | O_CLOEXEC);
  if (probe < 0) {
    *code = OpenError(errno);
    return -1;
  }
  struct stat looked;
  if (::fstat(probe, &looked) != 0 || !S_ISREG(looked.st_mode)) {
    ::close(probe);
    *code = e::kAccessDenied;
    return -1;
  }
  constexpr int kFlags = O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;
  std::string self = "/proc/self/fd/" + std::to_string(probe);
  int fd = ::open(self.c_str(), kFlags);
  int openError = errno;
  ::close(probe);
  if (fd < 0 && openError == ENOENT) {
    // Without /proc the name is opened again; a name that meanwhile names
    // another file is refused.
    fd = ::open(name.c_str(), kFlags);
    openError = errno;
    struct stat opened;
    if (fd >= 0 && (::fstat(fd, &opened) != 0 || opened.st_dev != looked.st_dev ||
                    opened.st_ino != looked.st_ino)) {
      ::close(fd);
      *code = e::kAccessDenied;
      return -1;
    }
  }
  if (fd < 0) {
    *code = OpenError(openError);
    return -1;
  }
  MakeBlocking(fd);
  return fd;
}

// Reads until `size` bytes, the end of the file or an error; returns the
// bytes read, or -1 when the system reported an error.
int64_t ReadAt(int fd, uint8_t* data, std::size_t size, off_t offset) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::pread(fd, data + done, size - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<int64_t>(done);
}

// Writes until `size` bytes or an error; returns the bytes written, which
// are all that changed in the file.
std::size_t WrittenAt(int fd, const uint8_t* data, std::size_t size, off_t offset) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::pwrite(fd, data + done, size - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

bool WriteAt(int fd, const uint8_t* data, std::size_t size, off_t offset) {
  return WrittenAt(fd, data, size, offset) == size;
}

bool WriteAll(int fd, const uint8_t* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void CloseDescriptor(int* fd) {
  if (*fd >= 0) ::close(*fd);
  *fd = -1;
}

// The close of an open file (-1 for a device): returns the DOS error, from an
// injected fault or from a close the system could not finish, 0 when none.
// The descriptor is given up either way.
int CloseHostFile(DosServices& dos, const std::string& name, int* fd) {
  // An injected close fault is reported, but the host descriptor is closed
  // all the same so that a failing close never leaks it.
  int code = dos.TakeFault(DosOperation::kClose, name);
  if (*fd >= 0 && ::close(*fd) != 0 && errno != EINTR && code == 0) code = e::kDiskWriteError;
  *fd = -1;
  return code;
}

}  // namespace

int IoResult() { return Dos().TakeStatus(); }

void ReportIoError(int code) { ReportRunTimeError(code); }

void EndOnIoError() {
  int code = Dos().TakeStatus();
  if (code != 0) ReportIoError(code);
}

void InjectDosFault(DosOperation operation, int code, int skip, int times, std::string_view name) {
  Dos().AddFault(operation, code, skip, times, name);
}

void ClearDosFaults() { Dos().ClearFaults(); }

// ---------------------------------------------------------------------------
// Typed files

struct TypedFile::State {
  std::size_t recordSize = 1;
  std::string name;
  bool assigned = false;
  bool open = false;
  bool leased = false;
  int fd = -1;
  int64_t position = 0;

  void Release() {
    CloseDescriptor(&fd);
    open = false;
    leased = false;
    position = 0;
  }

  // Whether an operation on the open file may run: the status is clear, the
  // file is open and no injected fault stops it (which then sets the status).
  bool Ready(DosServices& dos, DosOperation operation) {
    if (dos.Blocked()) return false;
    if (!open) {
      dos.Fail(e::kFileNotOpen);
      return false;
    }
    if (int code = dos.TakeFault(operation, name)) {
      dos.Fail(code);
      return false;
    }
    return true;
  }

  // The byte offset of a record, or false when it lies beyond what the
  // system can address.
  bool OffsetOf(int64_t record, off_t* offset) const {
    constexpr int64_t kMaxOffset = std::numeric_limits<off_t>::max();
    if (record < 0 || record > kMaxOffset / static_cast<int64_t>(recordSize)) return false;
    *offset = static_cast<off_t>(record * static_cast<int64_t>(recordSize));
    return true;
  }

  // The size comes from the end offset rather than fstat, which costs more
  // than a record's write while the file has many pages still to go to the
  // disk; reads and writes give their offsets, so moving the descriptor's
  // own offset changes nothing.
  int64_t RecordsInFile(DosServices& dos) {
    off_t size = ::lseek(fd, 0, SEEK_END);
    if (size < 0) {
      dos.Fail(e::kDiskReadError);
      return 0;
    }
    return static_cast<int64_t>(size) / static_cast<int64_t>(recordSize);
  }
};

TypedFile::TypedFile(std::size_t recordSize) : state_(std::make_unique<State>()) {
  state_->recordSize = recordSize == 0 ? 1 : recordSize;
}

TypedFile::~TypedFile() { state_->Release(); }

void TypedFile::Assign(std::string_view name) {
  state_->Release();
  state_->name = std::string(name);
  state_->assigned = true;
}

void TypedFile::OpenExisting() {
  DosServices& dos = Dos();
  if (dos.Blocked()) return;
  if (!state_->assigned) {
    dos.Fail(e::kFileNotAssigned);
    return;
  }
  // Opening a file that is open starts it afresh, as the run time does.
  state_->Release();
  if (int code = dos.TakeFault(DosOperation::kOpen, state_->name)) {
    dos.Fail(code);
    return;
  }
  // Only a regular file, and never the printer device: rewriting records of
  // a device or a FIFO in place means nothing, and could harm a disk device.
  // So "PRN" names a file here.
  int code = 0;
  state_->fd = OpenRegularFile(state_->name, &code);
  if (state_->fd < 0) {
    dos.Fail(code);
    return;
  }
  state_->open = true;
}

void TypedFile::Read(void* record) {
  DosServices& dos = Dos();
  if (!state_->Ready(dos, DosOperation::kRead)) return;
  off_t offset = 0;
  if (!state_->OffsetOf(state_->position, &offset)) {
    dos.Fail(e::kDiskReadError);
    return;
  }
  int64_t got = ReadAt(state_->fd, static_cast<uint8_t*>(record), state_->recordSize, offset);
  if (got != static_cast<int64_t>(state_->recordSize)) {
    dos.Fail(e::kDiskReadError);
    return;
  }
  ++state_->position;
}

int64_t TypedFile::ReadBlock(void* records, int64_t count) {
  DosServices& dos = Dos();
  if (!state_->Ready(dos, DosOperation::kRead)) return 0;
  if (count <= 0) return 0;
  int64_t size = static_cast<int64_t>(state_->recordSize);
  count = std::min<int64_t>(count, SSIZE_MAX / size);
  off_t offset = 0;
  if (!state_->OffsetOf(state_->position, &offset)) {
    dos.Fail(e::kDiskReadError);
    return 0;
  }
  std::size_t bytes = static_cast<std::size_t>(count * size);
  int64_t got = ReadAt(state_->fd, static_cast<uint8_t*>(records), bytes, offset);
  if (got < 0) {
    dos.Fail(e::kDiskReadError);
    return 0;
  }
  int64_t whole = got / size;
  state_->position += whole;
  return whole;
}

void TypedFile::Write(const void* record) {
  DosServices& dos = Dos();
  if (!state_->Ready(dos, DosOperation::kWrite)) return;
  const uint8_t* data = static_cast<const uint8_t*>(record);
  off_t offset = 0;
  if (!state_->OffsetOf(state_->position, &offset) ||
      !WriteAt(state_->fd, data, state_->recordSize, offset)) {
    dos.Fail(e::kDiskWriteError);
    return;
  }
  ++state_->position;
}

int64_t TypedFile::WriteSpan(int64_t record, std::size_t offset, const void* data,
                             std::size_t size) {
  DosServices& dos = Dos();
  if (!state_->Ready(dos, DosOperation::kWrite)) return 0;
  off_t at = 0;
  if (!state_->OffsetOf(record, &at) || offset > static_cast<std::size_t>(SSIZE_MAX) ||
      size > static_cast<std::size_t>(SSIZE_MAX) ||
      at > std::numeric_limits<off_t>::max() - static_cast<off_t>(offset + size)) {
    dos.Fail(e::kDiskWriteError);
    return 0;
  }
  const std::size_t done = WrittenAt(state_->fd, static_cast<const uint8_t*>(data), size,
                                     at + static_cast<off_t>(offset));
  if (done != size) dos.Fail(e::kDiskWriteError);
  return static_cast<int64_t>(done);
}

int64_t TypedFile::ReadSpan(int64_t record, std::size_t offset, void* data, std::size_t size) {
  DosServices& dos = Dos();
  if (!state_->Ready(dos, DosOperation::kRead)) return 0;
  off_t at = 0;
  if (!state_->OffsetOf(record, &at) || offset > static_cast<std::size_t>(SSIZE_MAX) ||
      size > static_cast<std::size_t>(SSIZE_MAX) ||
      at > std::numeric_limits<off_t>::max() - static_cast<off_t>(offset + size)) {
    dos.Fail(e::kDiskReadError);
    return 0;
  }
  const int64_t got =
      ReadAt(state_->fd, static_cast<uint8_t*>(data), size, at + static_cast<off_t>(offset));
  if (got != static_cast<int64_t>(size)) dos.Fail(e::kDiskReadError);
  return got < 0 ? 0 : got;
}

void TypedFile::Seek(int64_t record) {
  DosServices& dos = Dos();
  if (!state_->Ready(dos, DosOperation::kSeek)) return;
  off_t offset = 0;
  if (!state_->OffsetOf(record, &offset)) {
    dos.Fail(e::kDiskReadError);
    return;
  }
  state_->position = record;
}

int64_t TypedFile::Position() {
  DosServices& dos = Dos();
  if (!state_->Ready(dos, DosOperation::kPosition)) return 0;
  return state_->position;
}

int64_t TypedFile::Size() {
  DosServices& dos = Dos();
  if (!state_->Ready(dos, DosOperation::kSize)) return 0;
  return state_->RecordsInFile(dos);
}

bool TypedFile::AtEnd() {
  DosServices& dos = Dos();
  // A file that cannot be asked is taken as ended, so that a loop over its
  // records stops.
  if (!state_->Ready(dos, DosOperation::kAtEnd)) return true;
  int64_t records = state_->RecordsInFile(dos);
  return dos.Blocked() || state_->position >= records;
}

void TypedFile::Flush() {
  DosServices& dos = Dos();
  if (!state_->Ready(dos, DosOperation::kFlush)) return;
  int result;
  do {
    result = ::fdatasync(state_->fd);
  } while (result != 0 && errno == EINTR);
  if (result != 0) dos.Fail(e::kDiskWriteError);
}

void TypedFile::StartWriteBack(int64_t first, int64_t last) {
  off_t from = 0;
  off_t to = 0;
  if (!state_->open || last <= first || !state_->OffsetOf(first, &from) ||
      !state_->OffsetOf(last, &to)) {
    return;
  }
  ::sync_file_range(state_->fd, from, to - from, SYNC_FILE_RANGE_WRITE);
}

void TypedFile::Close() {
  DosServices& dos = Dos();
  if (dos.Blocked()) return;
  if (!state_->open) {
    dos.Fail(e::kFileNotOpen);
    return;
  }
  int code = CloseHostFile(dos, state_->name, &state_->fd);
  state_->Release();
  if (code != 0) dos.Fail(code);
}

bool TypedFile::TakeLease() {
  if (!state_->open || state_->leased) return state_->leased;
  // The system signals a lease break with SIGIO, whose default action ends
  // the program.
  struct sigaction io;
  if (::sigaction(SIGIO, nullptr, &io) != 0) return false;
  if (!(io.sa_flags & SA_SIGINFO) && io.sa_handler == SIG_DFL) return false;
  state_->leased = ::fcntl(state_->fd, F_SETLEASE, F_WRLCK) == 0;
  return state_->leased;
}

TypedFile::LeaseBreak TypedFile::PendingLeaseBreak() {
  if (!state_->leased) return LeaseBreak::kNone;
  // While a break is pending the lease shows the kind it is to become.
  switch (::fcntl(state_->fd, F_GETLEASE)) {
    case F_WRLCK:
      return LeaseBreak::kNone;
    case F_RDLCK:
      return LeaseBreak::kReader;
    default:
      return LeaseBreak::kWriter;
  }
}

bool TypedFile::Leased() const { return state_->leased; }

void TypedFile::ReleaseLease() {
  if (!state_->leased) return;
  ::fcntl(state_->fd, F_SETLEASE, F_UNLCK);
  state_->leased = false;
}

// ---------------------------------------------------------------------------
// Text files

struct TextFile::State {
  enum class Mode { kClosed, kInput, kOutput };

  std::string name;
  bool assigned = false;
  bool printer = false;
  Mode mode = Mode::kClosed;
  int fd = -1;

  void Release() {
    CloseDescriptor(&fd);
    printer = false;
    mode = Mode::kClosed;
  }

  void Open(int flags, Mode newMode) {
    DosServices& dos = Dos();
    if (dos.Blocked()) return;
    if (!assigned) {
      dos.Fail(e::kFileNotAssigned);
      return;
    }
    Release();
    if (int code = dos.TakeFault(DosOperation::kOpen, name)) {
      dos.Fail(code);
      return;
    }
    // A device opens in every direction.
    if (IsPrinterName(name)) {
      printer = true;
      mode = newMode;
      return;
    }
    int code = 0;
    fd = OpenHostFile(name, flags, &code);
    if (fd < 0) {
      dos.Fail(code);
      return;
    }
    mode = newMode;
  }

  // Output is not buffered: every write reaches the file or the device at
  // once and has a status of its own.
  void Put(const uint8_t* data, std::size_t size) {
    DosServices& dos = Dos();
    if (dos.Blocked()) return;
    if (mode == Mode::kClosed) {
      dos.Fail(e::kFileNotOpen);
      return;
    }
    if (mode == Mode::kInput) {
      dos.Fail(e::kFileNotOpenForOutput);
      return;
    }
    if (int code = dos.TakeFault(DosOperation::kWrite, name)) {
      dos.Fail(code);
      return;
    }
    if (size == 0) return;
    if (printer) {
      if (int code = dos.WritePrinter(data, size)) dos.Fail(code);
      return;
    }
    if (!WriteAll(fd, data, size)) dos.Fail(e::kDiskWriteError);
  }
};

TextFile::TextFile() : state_(std::make_unique<State>()) {}

TextFile::~TextFile() { state_->Release(); }

void TextFile::Assign(std::string_view name) {
  state_->Release();
  state_->name = std::string(name);
  state_->assigned = true;
}

void TextFile::Reset() { state_->Open(O_RDONLY, State::Mode::kInput); }

void TextFile::Rewrite() { state_->Open(O_WRONLY | O_CREAT | O_TRUNC, State::Mode::kOutput); }

void TextFile::Append() { state_->Open(O_WRONLY | O_APPEND, State::Mode::kOutput); }

void TextFile::Write(std::string_view text) {
  state_->Put(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

void TextFile::WriteByte(uint8_t value) { state_->Put(&value, 1); }

void TextFile::WriteLineEnd() {
  static constexpr uint8_t kLineEnd[2] = {0x0D, 0x0A};
  state_->Put(kLineEnd, sizeof kLineEnd);
}

void TextFile::Close() {
  DosServices& dos = Dos();
  if (dos.Blocked()) return;
  if (state_->mode == State::Mode::kClosed) {
    dos.Fail(e::kFileNotOpen);
    return;
  }
  int code = CloseHostFile(dos, state_->name, &state_->fd);
  state_->Release();
  if (code != 0) dos.Fail(code);
}

}  // namespace platform
