#include "host/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace host {
namespace {

constexpr size_t kDefaultBufferSize = 256 * 1024;
size_t gBufferSize = kDefaultBufferSize;

int fd(std::FILE* f) {
  return fileno(f);
}

}  // namespace

void BaseFile::setReadBufferSize(size_t bytes) {
  // The buffer holds at least one value of the widest type.
  gBufferSize = bytes == 0 ? kDefaultBufferSize : std::max<size_t>(bytes, 8);
}

BaseFile::BaseFile() = default;

BaseFile::~BaseFile() {
  // A write that was not closed is a write that did not finish: the target stays as it was.
  if (file_ && mode_ == FileMode::write) discard();
  close();
}

namespace {

String reasonOf(int error) {
  return std::strerror(error);
}

// Opens an existing file for reading without waiting on a FIFO or a device, and only when
// it is a regular file.
int openRegularForReading(const String& path, String* outReason) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) {
    *outReason = reasonOf(errno);
    return -1;
  }
  struct stat info {};
  if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
    *outReason = S_ISDIR(info.st_mode) ? "it is a folder" : "it is not a regular file";
    ::close(descriptor);
    return -1;
  }
  fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
  return descriptor;
}

// The permissions a new file gets from the process's mask.
mode_t newFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Creates a fresh file beside `target`, exclusively and without following links, for the
// write to be renamed over the target once whole. A target that exists as anything but a
// regular file (or a link to one) is refused and left alone.
int createBeside(const String& target, String* outTemporary, String* outReason) {
  struct stat info {};
  mode_t mode = newFileMode();
  if (::stat(target.c_str(), &info) == 0) {
    if (!S_ISREG(info.st_mode)) {
      *outReason = S_ISDIR(info.st_mode) ? "it is a folder" : "it is not a regular file";
      return -1;
    }
    mode = info.st_mode & 0777;
  } else if (::lstat(target.c_str(), &info) == 0 && !S_ISLNK(info.st_mode)) {
    *outReason = "it is not a regular file";
    return -1;
  }
  std::string name = target + ".tmp-XXXXXX";
  const int descriptor = ::mkostemp(name.data(), O_CLOEXEC);  // O_CREAT | O_EXCL: never an existing name
  if (descriptor < 0) {
    *outReason = reasonOf(errno);
    return -1;
  }
  ::fchmod(descriptor, mode);
  *outTemporary = std::move(name);
  return descriptor;
}

}  // namespace

bool BaseFile::open(const Filename& name, FileMode mode, FileDialog dialog, ByteOrder order) {
  if (file_ && mode_ == FileMode::write) discard();
  close();
  error_ = kFileOk;
  errorText_.clear();
  mode_ = mode;
  swap_ = (order == ByteOrder::bigEndian) != (std::endian::native == std::endian::big);
  // Our host has no error dialog of its own; failures are reported through the error.
  (void)dialog;
  String reason;
  const int descriptor = mode == FileMode::read ? openRegularForReading(name.string(), &reason)
                                                : createBeside(name.string(), &temporary_, &reason);
  if (descriptor >= 0) file_ = ::fdopen(descriptor, mode == FileMode::read ? "rb" : "wb");
  if (!file_) {
    if (descriptor >= 0) {
      reason = reasonOf(errno);
      ::close(descriptor);
      if (!temporary_.empty()) ::unlink(temporary_.c_str());
    }
    temporary_.clear();
    error_ = kFileErrorOpen;
    errorText_ =
        String(mode == FileMode::read ? "cannot open " : "cannot write ") + name.string() + ": " + reason;
    return false;
  }
  target_ = name.string();
  struct stat info {};
  if (mode == FileMode::read) fstat(fd(file_), &info);
  length_ = mode == FileMode::read ? int64_t(info.st_size) : 0;
  capacity_ = mode == FileMode::read ? gBufferSize : kDefaultBufferSize;
  buffer_ = static_cast<uint8_t*>(std::malloc(capacity_));
  if (!buffer_) {
    discard();
    error_ = kFileErrorMemory;
    errorText_ = "out of memory";
    return false;
  }
  bufferStart_ = 0;
  cursor_ = end_ = buffer_;
  return true;
}

void BaseFile::discard() {
  if (!file_) return;
  std::fclose(file_);
  file_ = nullptr;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
  std::free(buffer_);
  buffer_ = nullptr;
  cursor_ = end_ = nullptr;
  capacity_ = 0;
  bufferStart_ = 0;
}

bool BaseFile::close() {
  bool ok = true;
  if (file_) {
    const bool writing = mode_ == FileMode::write;
    if (writing && error_ != kFileOk) {
      discard();
      return false;
    }
    if (writing && cursor_ != buffer_) {
      const size_t n = size_t(cursor_ - buffer_);
      ok = ::write(fd(file_), buffer_, n) == ssize_t(n);
    }
    if (!ok) errorText_ = "cannot write " + target_ + ": " + reasonOf(errno);
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    if (writing) {
      // Whole, it takes the target's name; otherwise the target stays as it was.
      if (ok && ::rename(temporary_.c_str(), target_.c_str()) != 0) {
        errorText_ = "cannot write " + target_ + ": " + reasonOf(errno);
        ok = false;
      }
      if (!ok) ::unlink(temporary_.c_str());
      temporary_.clear();
    }
  }
  std::free(buffer_);
  buffer_ = nullptr;
  cursor_ = end_ = nullptr;
  capacity_ = 0;
  bufferStart_ = 0;
  if (!ok) error_ = kFileErrorWrite;
  if (!ok && errorText_.empty()) errorText_ = "cannot write " + target_;
  return ok;
}

// Moves the unread bytes to the front of the buffer and fills the rest from the file.
bool BaseFile::refill() {
  const size_t kept = size_t(end_ - cursor_);
  bufferStart_ += cursor_ - buffer_;
  if (kept) std::memmove(buffer_, cursor_, kept);
  size_t filled = kept;
  while (filled < capacity_) {
    const ssize_t n =
        ::pread(fd(file_), buffer_ + filled, capacity_ - filled, bufferStart_ + int64_t(filled));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    filled += size_t(n);
  }
  cursor_ = buffer_;
  end_ = buffer_ + filled;
  return filled > kept;
}

bool BaseFile::readSlow(uint8_t* out, size_t count) {
  if (error_ != kFileOk || !file_ || mode_ != FileMode::read) {
    if (error_ == kFileOk) error_ = kFileErrorRead;
    return false;
  }
  if (size_t(end_ - cursor_) < count) refill();
  if (size_t(end_ - cursor_) < count) {
    error_ = kFileErrorRead;
    return false;
  }
  std::memcpy(out, cursor_, count);
  cursor_ += count;
  return true;
}

int64_t BaseFile::readBytes(void* data, int64_t count, bool justTry) {
  if (count <= 0) return 0;
  if (error_ != kFileOk || !file_ || mode_ != FileMode::read) {
    if (error_ == kFileOk) error_ = kFileErrorRead;
    return 0;
  }
  auto* out = static_cast<uint8_t*>(data);
  int64_t done = std::min<int64_t>(count, end_ - cursor_);
  std::memcpy(out, cursor_, size_t(done));
  cursor_ += done;
  if (done < count && uint64_t(count - done) >= capacity_) {
    // Large reads go straight into the caller's memory.
    int64_t position = getPosition();
    while (done < count) {
      const ssize_t n = ::pread(fd(file_), out + done, size_t(count - done), position);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += n;
      position += n;
    }
    bufferStart_ = position;
    cursor_ = end_ = buffer_;
  }
  while (done < count) {
    if (!refill()) break;
    const int64_t n = std::min<int64_t>(count - done, end_ - cursor_);
    std::memcpy(out + done, cursor_, size_t(n));
    cursor_ += n;
    done += n;
  }
  if (done < count && !justTry) error_ = kFileErrorRead;
  return done;
}

bool BaseFile::writeBytes(const void* data, int64_t count) {
  if (error_ != kFileOk || !file_ || mode_ != FileMode::write) {
    if (error_ == kFileOk) error_ = kFileErrorWrite;
    return false;
  }
  auto* in = static_cast<const uint8_t*>(data);
  auto* cursor = const_cast<uint8_t*>(cursor_);
  while (count > 0) {
    const int64_t room = int64_t(capacity_) - (cursor - buffer_);
    const int64_t n = std::min(room, count);
    std::memcpy(cursor, in, size_t(n));
    cursor += n, in += n, count -= n;
    if (cursor == buffer_ + capacity_) {
      if (::write(fd(file_), buffer_, capacity_) != ssize_t(capacity_)) {
        error_ = kFileErrorWrite;
        cursor_ = buffer_;
        return false;
      }
      bufferStart_ += int64_t(capacity_);
      cursor = buffer_;
    }
  }
  cursor_ = cursor;
  return true;
}

bool BaseFile::seek(int64_t position) {
  if (!file_ || position < 0) {
    error_ = kFileErrorSeek;
    return false;
  }
  if (mode_ == FileMode::write) {
    error_ = kFileErrorSeek;  // the writer only appends
    return false;
  }
  if (position >= bufferStart_ && position <= bufferStart_ + (end_ - buffer_)) {
    cursor_ = buffer_ + (position - bufferStart_);
  } else {
    bufferStart_ = position;
    cursor_ = end_ = buffer_;
  }
  return true;
}

bool readWholeFile(const Filename& name, String* out, String* outError) {
  BaseFile file;
  bool read = file.open(name, FileMode::read);
  if (read) {
    out->resize(size_t(file.getLength()));
    read = file.readBytes(out->data(), file.getLength()) == file.getLength();
    // A file that grew while it was read is read to its end.
    char more[4096];
    for (int64_t got; read && (got = file.readBytes(more, sizeof more, true)) > 0;)
      out->append(more, size_t(got));
  }
  if (!read && outError)
    *outError = file.getErrorText().empty() ? "cannot read " + name.string() : file.getErrorText();
  return read;
}

bool fileExists(const Filename& name) {
  struct stat info {};
  return stat(name.string().c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool folderExists(const Filename& name) {
  struct stat info {};
  return stat(name.string().c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool createFolder(const Filename& name) {
  std::error_code ec;
  std::filesystem::create_directories(name.string(), ec);
  return folderExists(name);
}

bool deleteFile(const Filename& name) {
  std::error_code ec;
  return std::filesystem::remove(name.string(), ec) && !ec;
}

bool renameFile(const Filename& from, const Filename& to) {
  std::error_code ec;
  std::filesystem::rename(from.string(), to.string(), ec);
  return !ec;
}

}  // namespace host
