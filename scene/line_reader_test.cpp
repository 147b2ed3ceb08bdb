#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scene/tokens.hpp"

namespace scenetween {
namespace {

// Reads every line of text, in chunks of the given size through a buffer
// of the given size; each line is followed by "|" and, on the call that
// shows end of input, "$".
std::string read_all(const std::string& text, std::size_t chunk = 1 << 20,
                     std::size_t buffer = 1 << 18) {
  StringSource source(text, chunk);
  SceneInput in(source, buffer);
  SceneLine line;
  std::string got;
  for (int calls = 0; calls < 1000; ++calls) {
    read_scene_line(in, line);
    got += std::string(line.text) + "|";
    if (in.eof()) return got + "$";
  }
  return got + "(no end)";
}

TEST(LineReader, Lines) {
  static const struct {
    std::string text;
    std::string lines;
  } cases[] = {
      {"a\nb\n", "a\n|b\n||$"},
      {"a\nb", "a\n|b|$"},
      {"", "|$"},
      {std::string("a\0b\n", 4), "ab\n||$"},
      {std::string(3, '\0'), "|$"},
      // text mode: CR LF reads as LF, a lone CR stays
      {"a\r\nb\r\n", "a\n|b\n||$"},
      {"a\rb\r", "a\rb\r|$"},
      {"\r\r\n", "\r\n||$"},
      {std::string("a\r\0\n", 4), "a\r\n||$"},
      // 0x1A ends the input like its physical end
      {"a\nb\x1a" "c\nd\n", "a\n|b|$"},
      {"a\n\x1a", "a\n||$"},
      {"a\r\x1a\n", "a\r|$"},
      {"\x1a", "|$"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_all(c.text), c.lines) << c.text;
    // The same, one byte a read: conversions must hold across chunk edges.
    EXPECT_EQ(read_all(c.text, 1, 2), c.lines) << c.text;
  }
}

TEST(LineReader, ByteOrderMarkAtStartIsSkipped) {
  static const struct {
    std::string text;
    std::string lines;
    bool mark;
  } cases[] = {
      {"\xEF\xBB\xBF" "a\nb\n", "a\n|b\n||$", true},
      {"\xEF\xBB\xBF", "|$", true},
      {"\xEF\xBB\xBF" "\xEF\xBB\xBF" "a", "\xEF\xBB\xBF" "a|$", true},
      // anywhere else, or cut short, the bytes are text
      {"a\xEF\xBB\xBF\n", "a\xEF\xBB\xBF\n||$", false},
      {"\xEF\xBB" "a\n", "\xEF\xBB" "a\n||$", false},
      {"\xEF\xBB", "\xEF\xBB|$", false},
      {"\xEF" "a\r\nb", "\xEF" "a\n|b|$", false},
      {std::string("\0\xEF\xBB\xBF", 4), "\xEF\xBB\xBF|$", false},
  };
  for (const auto& c : cases)
    // Chunks and buffers smaller than the mark: it may fall across reads.
    for (std::size_t chunk : {1, 2, 3, 4, 1 << 20})
      for (std::size_t buffer : {2, 3, 4, 1 << 18}) {
        EXPECT_EQ(read_all(c.text, chunk, buffer), c.lines) << c.text << chunk << buffer;
        StringSource source(c.text, chunk);
        SceneInput in(source, buffer);
        SceneLine line;
        read_scene_line(in, line);
        EXPECT_EQ(in.had_mark(), c.mark) << c.text;
      }
}

TEST(LineReader, CallAfterEndGivesEmptyLine) {
  StringSource source("x");
  SceneInput in(source);
  SceneLine line;
  read_scene_line(in, line);
  EXPECT_EQ(line.text, "x");
  EXPECT_TRUE(in.eof());
  read_scene_line(in, line);
  EXPECT_EQ(line.text, "");
  EXPECT_TRUE(in.eof());
}

TEST(LineReader, LineLongerThanBufferIsWhole) {
  std::string longline(100000, 'x');
  EXPECT_EQ(read_all(longline + "\r\nb\n", 4096, 1000),
            longline + "\n|b\n||$");
}

// A source that gives some bytes, then fails.
class FailingSource : public ByteSource {
 public:
  long read(char* buf, std::size_t n) override {
    if (done_) return -1;
    done_ = true;
    std::string_view part = "ab\ncd";
    part.copy(buf, std::min(n, part.size()));
    return static_cast<long>(std::min(n, part.size()));
  }

 private:
  bool done_ = false;
};

TEST(LineReader, ReadErrorKeepsWhatWasRead) {
  FailingSource source;
  SceneInput in(source);
  SceneLine line;
  read_scene_line(in, line);
  EXPECT_EQ(line.text, "ab\n");
  EXPECT_FALSE(in.ended());
  read_scene_line(in, line);
  EXPECT_EQ(line.text, "cd");
  EXPECT_TRUE(in.error());
  EXPECT_FALSE(in.eof());
}

// Gives the first byte of a mark, then fails.
class FailingAfterLeadSource : public ByteSource {
 public:
  long read(char* buf, std::size_t n) override {
    if (done_ || n == 0) return -1;
    done_ = true;
    buf[0] = '\xEF';
    return 1;
  }

 private:
  bool done_ = false;
};

// An error met while the first bytes are held must not lose them.
TEST(LineReader, ReadErrorWhileCheckingForMark) {
  FailingAfterLeadSource source;
  SceneInput in(source);
  SceneLine line;
  read_scene_line(in, line);
  EXPECT_EQ(line.text, "\xEF");
  EXPECT_TRUE(in.error());
  EXPECT_FALSE(in.had_mark());
}

}  // namespace
}  // namespace scenetween
