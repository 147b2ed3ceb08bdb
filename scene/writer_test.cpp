#include "scene/writer.hpp"

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace scenetween {
namespace {

// The same texts through the four ways in: short puts, texts longer than
// a buffer, texts taken as they are (one string, refilled each time, as a
// batch's text is), and bytes written in place.
void write_all(Writer& w) {
  std::string taken;
  for (int i = 0; i < 20000; ++i) {
    w.put("line ");
    w.put_int(i);
    if (i % 1000 == 0) w.put(std::string(300000 + i, 'a' + i % 26));
    if (i % 700 == 0) {
      taken.append(i % 1400 ? 20 : 70000 + i, static_cast<char>('A' + i % 26));
      w.take(taken);
      ASSERT_TRUE(taken.empty());
    }
    char* o = w.room(3);
    o[0] = ' ';
    o[1] = static_cast<char>('0' + i % 10);
    o[2] = '\n';
    w.commit(3);
  }
}

std::string read_back(std::FILE* f) {
  std::string text;
  std::rewind(f);
  char buf[1 << 16];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
  return text;
}

// Buffers handed to the writing thread go out whole and in order.
TEST(Writer, BackgroundKeepsOrder) {
  std::string expected;
  {
    Writer w(&expected);
    write_all(w);
    w.flush();
  }
  std::FILE* f = std::tmpfile();
  if (!f) GTEST_SKIP() << "no temporary file";
  {
    Writer w(f);
    w.write_in_background();
    write_all(w);
    EXPECT_TRUE(w.flush());
    w.put("after the flush\n");
    EXPECT_TRUE(w.flush());
  }
  EXPECT_EQ(read_back(f), expected + "after the flush\n");
  std::fclose(f);
}

// Only flush writes: the destructor, which must not throw, appends
// nothing (appending to a string can run out of memory).
TEST(Writer, DestructorDropsWhatWasNotFlushed) {
  std::string text;
  {
    Writer w(&text);
    w.put("kept\n");
    EXPECT_TRUE(w.flush());
    w.put("dropped\n");
  }
  EXPECT_EQ(text, "kept\n");
}

TEST(Writer, BackgroundReportsFailedWrite) {
  std::FILE* f = std::fopen("/dev/full", "w");
  if (!f) GTEST_SKIP() << "no /dev/full";
  std::setvbuf(f, nullptr, _IONBF, 0);
  {
    Writer w(f);
    w.write_in_background();
    write_all(w);
    EXPECT_FALSE(w.flush());
    EXPECT_FALSE(w.flush());
  }
  std::fclose(f);
}

}  // namespace
}  // namespace scenetween
