/*
 * Tests the host's BaseFile: little-endian reads through a read buffer whose size is set for the
 * whole process with setReadBufferSize, sticky read errors, seeks, and writes that replace their
 * target whole or leave it as it was. The HostFile fixture gives each test a fresh folder under
 * the temp path. In TearDown it sets the buffer size back to 0 and deletes the folder, so a size
 * set by one test does not reach the next. Several tests count the folder's entries, so every file
 * a test makes there is part of what it expects.
 */
#include "host/file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

namespace fs = std::filesystem;

class HostFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps suites running in parallel processes from sharing a folder.
    dir_ = fs::temp_directory_path() / ("talvo_file_test_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    host::BaseFile::setReadBufferSize(0);
    fs::remove_all(dir_);
  }
  // Writes the bytes to data.bin in the fixture folder, replacing any earlier content, and returns
  // its path; the temporary ofstream is closed at the end of the statement, before the path is
  // used.
  std::string write(const std::vector<uint8_t>& bytes) {
    const std::string path = (dir_ / "data.bin").string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
  }
  fs::path dir_;
};

// Values read across buffer refills come out whole, whatever the buffer size.
TEST_F(HostFile, ReadsLittleEndianValuesAcrossRefills) {
  std::vector<uint8_t> bytes;
  // Each of the 100 records is 13 bytes: a 4-byte integer, a bool byte and an 8-byte double. The
  // file is 1300 bytes, and with buffers of 3, 7 and 64 bytes many values straddle a refill.
  for (int i = 0; i < 100; ++i) {
    // For i = 0 the value 0x01020304 is stored as 04 03 02 01, least significant byte first.
    const uint32_t v = 0x01020304u * uint32_t(i + 1);
    for (int k = 0; k < 4; ++k) bytes.push_back(uint8_t(v >> (8 * k)));
    bytes.push_back(uint8_t(i % 2));  // a bool
    const double d = i + 0.5;
    uint64_t u;
    // memcpy takes the double's bit pattern, which is then written low byte first like the
    // integer.
    std::memcpy(&u, &d, 8);
    for (int k = 0; k < 8; ++k) bytes.push_back(uint8_t(u >> (8 * k)));
  }
  const std::string path = write(bytes);
  // The list ends with 0, the same value TearDown sets.
  for (size_t bufferSize : {size_t(1), size_t(3), size_t(7), size_t(64), size_t(0)}) {
    host::BaseFile::setReadBufferSize(bufferSize);
    host::BaseFile f;
    ASSERT_TRUE(f.open(path, host::FileMode::read));
    EXPECT_EQ(f.getLength(), int64_t(bytes.size()));
    for (int i = 0; i < 100; ++i) {
      uint32_t v = 0;
      bool b = true;
      double d = 0;
      ASSERT_TRUE(f.readUInt32(&v));
      ASSERT_TRUE(f.readBool(&b));
      ASSERT_TRUE(f.readFloat64(&d));
      EXPECT_EQ(v, 0x01020304u * uint32_t(i + 1)) << "buffer " << bufferSize;
      EXPECT_EQ(b, i % 2 == 1);
      EXPECT_EQ(d, i + 0.5);
    }
    EXPECT_EQ(f.getPosition(), int64_t(bytes.size()));
    EXPECT_EQ(f.getError(), host::kFileOk);
  }
}

TEST_F(HostFile, ShortReadSetsStickyErrorAndKeepsPosition) {
  // Six bytes: the int32 1 in little-endian order, then 2 and 0.
  const std::string path = write({1, 0, 0, 0, 2, 0});
  host::BaseFile::setReadBufferSize(4);
  host::BaseFile f;
  ASSERT_TRUE(f.open(path, host::FileMode::read));
  int32_t v = 0;
  ASSERT_TRUE(f.readInt32(&v));
  EXPECT_EQ(v, 1);
  v = 42;
  // Only bytes 4 and 5 remain, fewer than the 4 the read needs. The read fails, leaves v and the
  // position as they were, and records kFileErrorRead.
  EXPECT_FALSE(f.readInt32(&v));  // two bytes left
  EXPECT_EQ(v, 42);
  EXPECT_EQ(f.getError(), host::kFileErrorRead);
  EXPECT_EQ(f.getPosition(), 4);
  uint8_t b = 0;
  EXPECT_EQ(f.readBytes(&b, 1), 0);  // sticky: later reads fail too
  // Clearing the error lets reading go on from position 4, whose byte is 2.
  f.setError(host::kFileOk);
  EXPECT_EQ(f.readBytes(&b, 1), 1);
  EXPECT_EQ(b, 2);
}

TEST_F(HostFile, SeekBytesAndJustTry) {
  std::vector<uint8_t> bytes(1000);
  // Byte i holds i * 7 modulo 256, so any range read can be checked against the source vector.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7);
  const std::string path = write(bytes);
  host::BaseFile::setReadBufferSize(16);
  host::BaseFile f;
  ASSERT_TRUE(f.open(path, host::FileMode::read));
  std::vector<uint8_t> got(500);
  ASSERT_TRUE(f.seek(300));
  // With a 16-byte buffer, this read spans many refills; the position ends at 300 + 500 = 800.
  EXPECT_EQ(f.readBytes(got.data(), 500), 500);  // larger than the buffer
  EXPECT_TRUE(std::equal(got.begin(), got.end(), bytes.begin() + 300));
  EXPECT_EQ(f.getPosition(), 800);
  ASSERT_TRUE(f.seek(990));
  // Only 1000 - 990 = 10 bytes remain; the third argument makes the short read return its count
  // without setting an error.
  EXPECT_EQ(f.readBytes(got.data(), 64, true), 10);  // just trying: no error
  EXPECT_EQ(f.getError(), host::kFileOk);
  EXPECT_FALSE(f.seek(-1));
}

TEST_F(HostFile, WritesAndFileSystemOperations) {
  // Neither sub nor deeper exists yet, so createFolder must make both levels before the open.
  const host::Filename name((dir_ / "sub" / "deeper" / "out.bin").string());
  ASSERT_TRUE(host::createFolder(name.directory()));
  {
    host::BaseFile f;
    ASSERT_TRUE(f.open(name, host::FileMode::write));
    // 300000 bytes plus the 3 below give the 300003 checked after close.
    std::vector<uint8_t> big(300000, 0xAB);
    ASSERT_TRUE(f.writeBytes(big.data(), int64_t(big.size())));
    ASSERT_TRUE(f.writeBytes("xyz", 3));
    ASSERT_TRUE(f.close());
  }
  EXPECT_TRUE(host::fileExists(name));
  EXPECT_EQ(fs::file_size(name.string()), 300003u);
  EXPECT_TRUE(host::deleteFile(name));
  EXPECT_FALSE(host::fileExists(name));

  host::BaseFile missing;
  EXPECT_FALSE(missing.open((dir_ / "none").string(), host::FileMode::read));
  EXPECT_EQ(missing.getError(), host::kFileErrorOpen);
  host::BaseFile folder;
  EXPECT_FALSE(folder.open(dir_.string(), host::FileMode::read));
}

// Reads a file's bytes without BaseFile, so the checks do not depend on the code under test.
std::string contentOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The && chain stops at the first failure, so close runs only after a successful open and write,
// and the result is true only if all three succeed.
bool writeWhole(const fs::path& path, const std::string& bytes) {
  host::BaseFile f;
  return f.open(path.string(), host::FileMode::write) && f.writeBytes(bytes.data(), int64_t(bytes.size())) &&
         f.close();
}

// A write lands whole at its name or not at all, and never anywhere else: not through a
// link planted at a name a write might use, not into a folder, FIFO or device.
TEST_F(HostFile, WritesLandWholeAtTheirNameOrNotAtAll) {
  const fs::path target = dir_ / "out.doc";
  const fs::path outside = dir_ / "outside";
  fs::create_directories(outside);
  // Links at the names earlier writers used, and at the target's own name with a suffix.
  for (const char* suffix : {".tmp", ".part", ".tmp-XXXXXX"})
    fs::create_symlink(outside / (std::string("victim") + suffix), target.string() + suffix);
  ASSERT_TRUE(writeWhole(target, "first"));
  EXPECT_EQ(contentOf(target), "first");
  ASSERT_TRUE(writeWhole(target, "second"));
  EXPECT_EQ(contentOf(target), "second");
  EXPECT_TRUE(fs::is_empty(outside)) << "nothing written through a planted link";
  // The five entries are outside, out.doc and its three links; a leftover temporary file would
  // make six.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 5)
      << "no file left beside";

  // Unfinished writes leave the target as it was: destroyed without close, or discarded.
  {
    host::BaseFile f;
    // This writer goes out of scope without close, so its four bytes must never reach out.doc.
    ASSERT_TRUE(f.open(target.string(), host::FileMode::write));
    ASSERT_TRUE(f.writeBytes("half", 4));
  }
  {
    host::BaseFile f;
    ASSERT_TRUE(f.open(target.string(), host::FileMode::write));
    ASSERT_TRUE(f.writeBytes("half", 4));
    f.discard();
  }
  EXPECT_EQ(contentOf(target), "second");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 5);

  // A link at the target itself is replaced by the file; what it pointed at is untouched.
  const fs::path linked = dir_ / "linked.doc";
  fs::create_symlink(outside / "kept", linked);
  // Writing to a name that is a link replaces the link with a regular file instead of writing into
  // outside/kept.
  ASSERT_TRUE(writeWhole(linked, "mine"));
  EXPECT_FALSE(fs::is_symlink(linked));
  EXPECT_EQ(contentOf(linked), "mine");
  EXPECT_TRUE(fs::is_empty(outside));

  // A new file gets the process's usual permissions, a replaced one keeps its own.
  const fs::path own = dir_ / "own.doc";
  ASSERT_TRUE(writeWhole(own, "x"));
  // Narrows the mode to owner read and write, so the second write shows that a replaced file keeps
  // its mode rather than taking the process default.
  fs::permissions(own, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(writeWhole(own, "y"));
  EXPECT_EQ(fs::status(own).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(HostFile, NamesThatAreNoRegularFilesAreRefusedAndLeftAlone) {
  const fs::path folder = dir_ / "folder";
  const fs::path fifo = dir_ / "fifo";
  fs::create_directories(folder);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const fs::path linkToFifo = dir_ / "link";
  fs::create_symlink(fifo, linkToFifo);
  // Each name is paired with a phrase its error text must contain; the last fails because the
  // folder none does not exist.
  const std::pair<fs::path, const char*> cases[] = {
      {folder, "it is a folder"},
      {fifo, "it is not a regular file"},
      {linkToFifo, "it is not a regular file"},
      {"/dev/null", "it is not a regular file"},
      {dir_ / "none" / "out.doc", "No such file or directory"},
  };
  for (const auto& [path, reason] : cases) {
    for (const auto mode : {host::FileMode::write, host::FileMode::read}) {
      host::BaseFile f;
      // A read of a FIFO nobody writes would wait for ever; it is refused at once instead.
      EXPECT_FALSE(f.open(path.string(), mode)) << path;
      EXPECT_EQ(f.getError(), host::kFileErrorOpen);
      EXPECT_NE(f.getErrorText().find(path.string()), std::string::npos) << f.getErrorText();
      EXPECT_NE(f.getErrorText().find(reason), std::string::npos) << f.getErrorText();
    }
  }
  EXPECT_TRUE(fs::is_directory(folder) && fs::is_empty(folder));
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_TRUE(fs::is_symlink(linkToFifo));
  // Three entries remain, folder, fifo and link: no refused open created or removed anything.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 3);
  std::string text;
  host::String error;
  // readWholeFile refuses the FIFO as BaseFile::open does and puts the reason into error.
  EXPECT_FALSE(host::readWholeFile(fifo.string(), &text, &error));
  EXPECT_NE(error.find("it is not a regular file"), std::string::npos) << error;
}

}  // namespace
