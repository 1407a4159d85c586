// DOS file services as the run time offers them: typed files of fixed-size
// records, text files, the printer device "PRN", and the last-I/O-result
// status.
//
// Every operation leaves its outcome in the last-I/O-result status (0 for
// success, else a run-time error number such as 2, 5, 100, 101, 103, 160).
// IoResult() returns it and clears it. While the status is not 0, further
// file operations do nothing and keep it, as with the run time's I/O
// checking turned off. EndOnIoError() is what an operation compiled with I/O
// checking does after itself: a status other than 0 ends the program with
// the run time's I/O error report.
//
// File names are host paths. For a text file "PRN" (any case) is the
// printer device, bound to the host's printer sink; a typed file is always a
// regular file on the disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

int IoResult();
[[noreturn]] void ReportIoError(int code);
void EndOnIoError();

// A file of fixed-size records.
class TypedFile {
 public:
  explicit TypedFile(std::size_t recordSize);
  ~TypedFile();
  TypedFile(const TypedFile&) = delete;
  TypedFile& operator=(const TypedFile&) = delete;

  void Assign(std::string_view name);
  // Opens an existing regular file for reading and writing; never creates
  // or truncates. A missing file is status 2; a directory, a device, a FIFO
  // or a file that cannot be opened for writing is status 5 (or the error
  // the system gives). What is not a regular file is refused without being
  // opened for use.
  void OpenExisting();
  void Read(void* record);  // one whole record; a short read is 100
  // Reads up to `count` whole records from the position, as the run time's
  // block read with a result count: returns how many it read and moves the
  // position past them. Fewer than asked at the end of the file is not an
  // error; a failed read is status 100.
  int64_t ReadBlock(void* records, int64_t count);
  void Write(const void* record);  // one whole record at the position
  // Part of the file in one write, from byte `offset` of record `record`
  // on: a field of one record, or a run of records from a field of the
  // first to a field of the last, so that nothing else of the file is
  // written. Returns how many bytes reached the file: all of them, or
  // those before a failure (status 101); the bytes after them were not
  // written. The position stays.
  int64_t WriteSpan(int64_t record, std::size_t offset, const void* data, std::size_t size);
  // The same bytes read back: how many were read (a short read is status
  // 100). The position stays.
  int64_t ReadSpan(int64_t record, std::size_t offset, void* data, std::size_t size);
  void Seek(int64_t record);
  int64_t Position();  // in records
  int64_t Size();      // whole records in the file
  bool AtEnd();        // position at or past the last whole record
  // Flushes the file's data to the disk.
  void Flush();
  // Asks the system to start writing the changed pages of the records
  // `first` to `last` - 1 to the disk, without waiting for them, so that a
  // Flush later has less to wait for. Outside the DOS status: it promises
  // nothing, and a failure to write shows at the Flush.
  void StartWriteBack(int64_t first, int64_t last);
  void Close();

  // Keeping other programs off the file while records are rewritten in
  // place, outside the DOS status: while the lease is held, another
  // program's open of the file (or truncate by name) waits until it is let
  // go, or fails when that program asked not to wait, and the holder can
  // see that one is waiting. Returns whether the system gave a lease: not
  // for a file that is open elsewhere or belongs to another user, on a file
  // system without leases, or while SIGIO, the signal the system tells the
  // holder by, would end the program. Closing the file lets it go.
  bool TakeLease();
  enum class LeaseBreak {
    kNone,    // no one waits, or no lease is held
    kReader,  // a program opening the file for reading only
    kWriter,  // one opening it for writing, or truncating it; also when the
              // system took the lease away after waiting too long
  };
  LeaseBreak PendingLeaseBreak();
  void ReleaseLease();
  bool Leased() const;  // a lease is held now

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// A text file (or the printer device).
class TextFile {
 public:
  TextFile();
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  void Assign(std::string_view name);
  void Reset();    // open for reading
  void Rewrite();  // create or truncate, open for writing
  void Append();   // open for writing at the end
  void Write(std::string_view text);
  void WriteByte(uint8_t value);
  void WriteLineEnd();  // CR LF
  void Close();         // closing a file that is not open is status 103

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Fault injection for tests: the next matching operations fail with `code`.
enum class DosOperation { kOpen, kRead, kWrite, kSeek, kPosition, kSize, kAtEnd, kFlush, kClose };
// After `skip` matching operations succeed, the next `times` fail. An empty
// name matches every file and the printer; "PRN" matches the printer.
void InjectDosFault(DosOperation operation, int code, int skip = 0, int times = 1,
                    std::string_view name = {});
void ClearDosFaults();

}  // namespace platform
