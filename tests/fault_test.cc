// SPDX-License-Identifier: MIT
// End-to-end runs against inputs that are not plain files and against long
// command lines: each pins standard output, standard error, the exact
// bitmap.inc and the exit status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bitmap.h"
#include "bitmap_file.h"
#include "reference_block.h"
#include "run_program.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

// `size` bytes of data, every value turning up.
std::string counting(std::size_t size) {
  std::string bytes;
  for (std::size_t i = 0; i < size; ++i) bytes += static_cast<char>(i * 7 + 3);
  return bytes;
}

// Feeds `bytes` into the FIFO `path` once a reader has opened it. With
// `hold_open`, the write end stays open until `release` is set, so a reader
// that asks for more than it needs blocks instead of seeing the end.
void feed_fifo(const fs::path& path, const std::string& bytes, bool hold_open,
               const std::atomic<bool>& release) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  int fd = -1;
  while (fd < 0 && std::chrono::steady_clock::now() < deadline) {
    fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);  // ENXIO until a reader
    if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (fd < 0) return;
  fcntl(fd, F_SETFL, 0);
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;  // EPIPE: the reader took what it needed and left
    done += static_cast<std::size_t>(n);
  }
  while (hold_open && !release && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  close(fd);
}

class FaultTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { signal(SIGPIPE, SIG_IGN); }
  fs::path at(const std::string& name) const { return dir_ / name; }
  std::string output() const { return read_file(at("bitmap.inc")); }
  TempDir dir_;
};

TEST_F(FaultTest, APipeThatCannotSeekIsConverted) {
  const std::string bytes = bitmap_file(40, 30, counting(kDataLimit + 100));
  ASSERT_EQ(mkfifo(at("pipe").c_str(), 0600), 0);
  std::atomic<bool> release = true;
  std::thread writer(feed_fifo, at("pipe"), bytes, false, std::cref(release));
  RunResult result = run_vornix_binary(dir_.path(), {"pipe"});
  writer.join();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(output(), reference_block(0, bytes));
}

TEST_F(FaultTest, ReadsNoMoreThanTheHeaderAndTheDataLimit) {
  // The writer keeps the pipe open after the last byte that can be used:
  // asking for even one byte more would wait for ever.
  const std::string bytes = bitmap_file(2, 2, counting(kDataLimit));
  ASSERT_EQ(mkfifo(at("pipe").c_str(), 0600), 0);
  std::atomic<bool> release = false;
  std::thread writer(feed_fifo, at("pipe"), bytes, true, std::cref(release));
  RunOptions options;
  options.timeout_seconds = 20;
  RunResult result = run_vornix_binary(dir_.path(), {"pipe"}, options);
  release = true;
  writer.join();
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(output(), reference_block(0, bytes));
}

TEST_F(FaultTest, DevZeroGivesAFullBlockOfZeros) {
  RunResult result = run_vornix_binary(dir_.path(), {"/dev/zero"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(output(), reference_block(0, std::string(16 + kDataLimit, '\0')));
}

TEST_F(FaultTest, AHugeSparseFileIsCutAtTheDataLimit) {
  const std::string head = bitmap_file(0x1234, 0x8765, counting(20));
  write_file(at("sparse.bin"), head);
  fs::resize_file(at("sparse.bin"), std::uintmax_t{10} << 30);  // 10 GiB
  RunResult result = run_vornix_binary(dir_.path(), {"sparse.bin"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "\n");
  EXPECT_EQ(result.err, "");
  std::string used = head;
  used.resize(16 + kDataLimit, '\0');
  EXPECT_EQ(output(), reference_block(0, used));
}

TEST_F(FaultTest, MemoryDoesNotGrowWithTheNumberOfFiles) {
  // Generous bounds: this shows that nothing is kept per file, it does not
  // measure the program.
  std::vector<std::string> names;
  std::string expected;
  for (int i = 0; i < 10000; ++i) {
    names.push_back(std::to_string(i) + ".bin");
    std::string bytes =
        bitmap_file(8, 8, counting(static_cast<std::size_t>(i % 300)));
    write_file(at(names.back()), bytes);
    expected += reference_block(i, bytes);
  }
  RunResult few = run_vornix_binary(
      dir_.path(), std::vector<std::string>(names.begin(), names.begin() + 10));
  RunResult many = run_vornix_binary(dir_.path(), names);
  ASSERT_EQ(few.status, 0);
  ASSERT_EQ(many.status, 0);
  EXPECT_EQ(many.out, "\n");
  EXPECT_EQ(many.err, "");
  EXPECT_TRUE(output() == expected);
  EXPECT_LT(many.peak_rss_kib, few.peak_rss_kib + few.peak_rss_kib / 2 + 1024)
      << "10 files: " << few.peak_rss_kib
      << " KiB, 10,000 files: " << many.peak_rss_kib << " KiB";
}

}  // namespace
