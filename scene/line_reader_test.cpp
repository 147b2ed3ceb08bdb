#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scene/tokens.hpp"

namespace scenetween {
namespace {

// Every case runs twice: read in the caller's thread, and read ahead in the
// input's own thread.
class LineReader : public ::testing::TestWithParam<bool> {
 protected:
  void start(SceneInput& in) const {
    if (GetParam()) in.read_in_background();
  }

  // Reads every line of source through a buffer of the given size; each
  // line is followed by "|" and, on the call that shows end of input, "$"
  // (or "!" for a read error).
  std::string read_all(ByteSource& source, std::size_t buffer) const {
    SceneInput in(source, buffer);
    start(in);
    SceneLine line;
    std::string got;
    for (int calls = 0; calls < 1000; ++calls) {
      read_scene_line(in, line);
      got += std::string(line.text) + "|";
      if (in.eof()) return got + "$";
      if (in.error()) return got + "!";
    }
    return got + "(no end)";
  }

  // The same for text, read in chunks of the given size.
  std::string read_all(const std::string& text, std::size_t chunk = 1 << 20,
                       std::size_t buffer = 1 << 18) const {
    StringSource source(text, chunk);
    return read_all(source, buffer);
  }
};

INSTANTIATE_TEST_SUITE_P(Modes, LineReader, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Background" : "CallerThread"; });

TEST_P(LineReader, Lines) {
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

TEST_P(LineReader, ByteOrderMarkAtStartIsSkipped) {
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
        start(in);
        SceneLine line;
        read_scene_line(in, line);
        EXPECT_EQ(in.had_mark(), c.mark) << c.text;
      }
}

TEST_P(LineReader, CallAfterEndGivesEmptyLine) {
  StringSource source("x");
  SceneInput in(source);
  start(in);
  SceneLine line;
  read_scene_line(in, line);
  EXPECT_EQ(line.text, "x");
  EXPECT_TRUE(in.eof());
  read_scene_line(in, line);
  EXPECT_EQ(line.text, "");
  EXPECT_TRUE(in.eof());
}

TEST_P(LineReader, LineLongerThanBufferIsWhole) {
  std::string longline(100000, 'x');
  EXPECT_EQ(read_all(longline + "\r\nb\n", 4096, 1000),
            longline + "\n|b\n||$");
}

// A source that gives its text, then fails.
class FailingSource : public StringSource {
 public:
  using StringSource::StringSource;
  long read(char* buf, std::size_t n) override {
    long got = StringSource::read(buf, n);
    return got == 0 ? -1 : got;
  }
};

TEST_P(LineReader, ReadErrorKeepsWhatWasRead) {
  FailingSource source("ab\ncd");
  SceneInput in(source);
  start(in);
  SceneLine line;
  read_scene_line(in, line);
  EXPECT_EQ(line.text, "ab\n");
  EXPECT_FALSE(in.ended());
  read_scene_line(in, line);
  EXPECT_EQ(line.text, "cd");
  EXPECT_TRUE(in.error());
  EXPECT_FALSE(in.eof());
}

// The text before the error comes whole, also through many small reads and
// with a carriage return held back from the last one.
TEST_P(LineReader, ReadErrorAfterManyReads) {
  static const struct {
    std::string text;
    std::string lines;
  } cases[] = {
      {"ab\r\ncd\ref", "ab\n|cd\ref|!"},
      {"ab\r", "ab\r|!"},
      {"", "|!"},
  };
  for (const auto& c : cases)
    for (std::size_t chunk : {1, 3, 1 << 20})
      for (std::size_t buffer : {2, 1 << 18}) {
        FailingSource source(c.text, chunk);
        EXPECT_EQ(read_all(source, buffer), c.lines) << c.text << chunk << buffer;
      }
}

// Gives line feeds for ever, and counts them.
class EndlessSource : public ByteSource {
 public:
  long read(char* buf, std::size_t n) override {
    std::memset(buf, '\n', n);
    given += n;
    return static_cast<long>(n);
  }
  std::size_t given = 0;
};

// A run often ends long before its inputs: the reader must stop when it is
// destroyed, not read on to the end, and read only a few buffers ahead.
TEST_P(LineReader, DestroyedBeforeTheEnd) {
  constexpr std::size_t buffer = 1 << 12;
  for (std::size_t lines : {0, 1, 10000}) {
    EndlessSource source;
    {
      SceneInput in(source, buffer);
      start(in);
      SceneLine line;
      for (std::size_t i = 0; i < lines; ++i) read_scene_line(in, line);
      EXPECT_FALSE(in.ended());
    }
    EXPECT_LE(source.given, lines + 8 * buffer) << lines;
  }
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
TEST_P(LineReader, ReadErrorWhileCheckingForMark) {
  FailingAfterLeadSource source;
  SceneInput in(source);
  start(in);
  SceneLine line;
  read_scene_line(in, line);
  EXPECT_EQ(line.text, "\xEF");
  EXPECT_TRUE(in.error());
  EXPECT_FALSE(in.had_mark());
}

}  // namespace
}  // namespace scenetween
