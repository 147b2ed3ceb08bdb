#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "scene/line_reader.hpp"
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
  // (or "!" for a read error). A call after that must give an empty line
  // and the same end. mark: whether the input had a byte-order mark.
  std::string read_all(ByteSource& source, std::size_t buffer, bool* mark = nullptr) const {
    SceneInput in(source, buffer);
    start(in);
    SceneLine line;
    std::string got;
    for (int calls = 0; calls < 1000; ++calls) {
      read_scene_line(in, line);
      got += std::string(line.text) + "|";
      if (in.ended()) {
        bool eof = in.eof();
        got += eof ? "$" : "!";
        read_scene_line(in, line);
        if (!line.text.empty() || in.eof() != eof || in.error() == eof)
          got += "(more after the end)";
        if (mark) *mark = in.had_mark();
        return got;
      }
    }
    return got + "(no end)";
  }

  // The same for text, read in chunks of the given size.
  std::string read_all(const std::string& text, std::size_t chunk = 1 << 20,
                       std::size_t buffer = 1 << 18, bool* mark = nullptr) const {
    StringSource source(text, chunk);
    return read_all(source, buffer, mark);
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
      // a line longer than the buffer comes whole
      {std::string(10000, 'x') + "\r\nb\n", std::string(10000, 'x') + "\n|b\n||$"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_all(c.text), c.lines) << c.text;
    // The same, one byte a read: conversions must hold across chunk edges.
    EXPECT_EQ(read_all(c.text, 1, 2), c.lines) << c.text;
  }
}

// Whether a 0x1A ended the input while bytes followed it, and the line it
// stands on, in reads of any size: where a read ends with it, the next
// byte tells.
TEST_P(LineReader, CtrlZCutWhereBytesFollow) {
  static const struct {
    const char* text;
    std::size_t line;  // where the 0x1A stands; 0: no cut
  } cases[] = {
      {"a\n// b \x1a c\nd\n", 2}, {"a\r\n\x1a\r\n", 2}, {"\x1a" "a", 1}, {"a\nb\n\x1a", 0},
      {"a\nb\x1a", 0},            {"a\nb\n", 0},         {"\x1a\x1a", 1},
  };
  for (const auto& c : cases) {
    for (std::size_t chunk : {1, 2, 3, 1 << 20}) {
      StringSource source(c.text, chunk);
      SceneInput in(source, 4);
      start(in);
      SceneLine line;
      do {
        read_scene_line(in, line);
      } while (!in.ended());
      ASSERT_TRUE(in.eof()) << c.text;
      EXPECT_EQ(in.ctrl_z_cut(), c.line != 0) << c.text << ", reads of " << chunk;
      if (c.line == 0) continue;
      EXPECT_EQ(in.next_line_number(), c.line) << c.text << ", reads of " << chunk;
    }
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
        bool mark = !c.mark;
        EXPECT_EQ(read_all(c.text, chunk, buffer, &mark), c.lines) << c.text << chunk << buffer;
        EXPECT_EQ(mark, c.mark) << c.text;
      }
}

// A line of any length comes in pieces no longer than the buffer, each
// piece up to a line feed or the buffer's end.
TEST_P(LineReader, PiecesOfLongLines) {
  const std::string longline(10000, 'x');
  StringSource source("ab\n" + longline + "\r\nc", 77);
  SceneInput in(source, 100);
  start(in);
  std::string got;
  for (int calls = 0; calls < 1000; ++calls) {
    std::string_view piece = read_scene_piece(in);
    if (piece.empty()) break;
    EXPECT_LE(piece.size(), 100u);
    EXPECT_EQ(piece.find('\n'), piece.back() == '\n' ? piece.size() - 1 : piece.npos);
    got += std::string(piece) + "|";
  }
  EXPECT_TRUE(in.eof());
  std::string joined = got;
  std::erase(joined, '|');
  EXPECT_EQ(joined, "ab\n" + longline + "\nc");
  EXPECT_EQ(got.substr(0, 4), "ab\n|");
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

// The text before the error comes whole, also through many small reads,
// with a carriage return held back from the last one, and while the first
// bytes are held to look for a byte-order mark.
TEST_P(LineReader, ReadErrorKeepsWhatWasRead) {
  static const struct {
    std::string text;
    std::string lines;
    bool mark;
  } cases[] = {
      {"ab\ncd", "ab\n|cd|!", false},
      {"ab\r\ncd\ref", "ab\n|cd\ref|!", false},
      {"ab\r", "ab\r|!", false},
      {"", "|!", false},
      {"\xEF", "\xEF|!", false},
      {"\xEF\xBB", "\xEF\xBB|!", false},
      {"\xEF\xBB\xBF" "ab", "ab|!", true},
  };
  for (const auto& c : cases)
    for (std::size_t chunk : {1, 3, 1 << 20})
      for (std::size_t buffer : {2, 1 << 18}) {
        FailingSource source(c.text, chunk);
        bool mark = !c.mark;
        EXPECT_EQ(read_all(source, buffer, &mark), c.lines) << c.text << chunk << buffer;
        EXPECT_EQ(mark, c.mark) << c.text << chunk << buffer;
      }
}

// Gives the first fail_at bytes of text, at most chunk a read, then ends
// with result (-1, a read error, or 0, the end); counts the reads after.
class FaultySource : public ByteSource {
 public:
  FaultySource(std::string text, std::size_t fail_at, std::size_t chunk, long result)
      : text_(std::move(text)), fail_at_(fail_at), chunk_(chunk), result_(result) {}
  long read(char* buf, std::size_t n) override {
    if (ended_) {
      ++reads_after_end;
      return result_;
    }
    std::size_t take = std::min({n, chunk_, fail_at_ - pos_});
    if (take == 0) {
      ended_ = true;
      return result_;
    }
    std::memcpy(buf, text_.data() + pos_, take);
    pos_ += take;
    return static_cast<long>(take);
  }
  int reads_after_end = 0;

 private:
  std::string text_;
  std::size_t fail_at_, chunk_;
  long result_;
  std::size_t pos_ = 0;
  bool ended_ = false;
};

// A read that fails after any byte reads as the end at that byte would,
// but as an error, never as the end; and neither an error nor the end is
// read past (a terminal gives its end once, and reads on would wait).
TEST_P(LineReader, ReadFailingAfterAnyByte) {
  const std::string text = std::string("\xEF\xBB\xBF" "ab\r\ncd\r\n\r\nef\0g\rh\n\ri\x1a" "jk\n", 26);
  for (long result : {-1L, 0L})
    for (std::size_t at = 0; at <= text.size(); ++at)
      for (std::size_t chunk : {1, 3, 1 << 20})
        for (std::size_t buffer : {2, 5, 1 << 18}) {
          std::string prefix = text.substr(0, at);
          std::string expected = read_all(prefix, chunk, buffer);
          // Up to a 0x1A, which ends the input before the failing read.
          if (result < 0 && prefix.find('\x1a') == prefix.npos) expected.back() = '!';
          FaultySource source(text, at, chunk, result);
          EXPECT_EQ(read_all(source, buffer), expected) << at << " " << chunk << " " << buffer;
          EXPECT_EQ(source.reads_after_end, 0) << at << " " << chunk << " " << buffer;
        }
}

#if defined(__GLIBC__)
// A stream whose reads give fail_at bytes, fail once, then give the rest.
struct FlakyCookie {
  std::string text;
  std::size_t fail_at, pos = 0;
  bool failed = false;
};

ssize_t flaky_read(void* cookie, char* buf, std::size_t n) {
  auto* c = static_cast<FlakyCookie*>(cookie);
  if (c->pos == c->fail_at && !c->failed) {
    c->failed = true;
    errno = EIO;
    return -1;
  }
  std::size_t end = c->pos < c->fail_at ? c->fail_at : c->text.size();
  std::size_t take = std::min(n, end - c->pos);
  std::memcpy(buf, c->text.data() + c->pos, take);
  c->pos += take;
  return static_cast<ssize_t>(take);
}

// fread gives the bytes before an error as a short count: the error must
// not be lost, nor what a later read gives be taken as the text after it.
TEST_P(LineReader, FileReadErrorAfterSomeBytes) {
  const std::string text = "ab\ncd\nef\n";
  for (std::size_t at = 0; at <= text.size(); ++at) {
    FlakyCookie cookie{text, at};
    std::FILE* f = fopencookie(&cookie, "rb", {flaky_read, nullptr, nullptr, nullptr});
    ASSERT_NE(f, nullptr);
    FileSource source(f);
    std::string expected = read_all(text.substr(0, at), 1 << 20, 1 << 16);
    expected.back() = '!';
    EXPECT_EQ(read_all(source, 1 << 16), expected) << at;
    std::fclose(f);
  }
}
#endif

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

// Each line knows its number and the blocks the text before it left open,
// whatever the buffers and whatever take_same_lines took between the lines:
// CR LF and blank lines count as lines.
TEST_P(LineReader, LineNumbersAndBlocks) {
  const std::string text = "a\r\nf(1,\n2)\n\nsame\nsame\n#declare A = array[2] {\n1,\n2 }\nb";
  static const struct {
    const char* line;
    std::size_t number;
    bool open;
  } expected[] = {{"a\n", 1, true},  {"f(1,\n", 2, true}, {"2)\n", 3, false}, {"\n", 4, true},
                  {"same\n", 5, true}, {"#declare A = array[2] {\n", 7, true},
                  {"1,\n", 8, false}, {"2 }\n", 9, false}, {"b", 10, true}, {"", 10, true}};
  for (std::size_t buffer : {2, 3, 7, 16, 4096})
    for (std::size_t chunk : {1, 5, 1 << 20}) {
      // The same up to the array's line.
      const std::string other_text = "a\r\nf(1,\n2)\n\nsame\nsame\n#declare B";
      StringSource s1(text, chunk), s2(other_text, chunk);
      SceneInput in(s1, buffer), twin(s2, buffer);
      start(in);
      start(twin);
      SceneLine line, other;
      for (const auto& e : expected) {
        read_scene_line(in, line);
        read_scene_line(twin, other);
        ASSERT_EQ(line.text, e.line) << "buffer " << buffer << " chunk " << chunk;
        EXPECT_EQ(in.line_number(), e.number) << e.line << " buffer " << buffer << " chunk " << chunk;
        EXPECT_EQ(in.line_blocks().open(), e.open) << e.line << " buffer " << buffer;
        // The second "same" taken with take_same_lines, where the buffers hold it.
        if (line.text == "same\n" && take_same_lines(in, twin).empty()) {
          read_scene_line(in, line);
          read_scene_line(twin, other);
        }
      }
    }
  // Many lines, in many blocks of every buffer; the number asked for at
  // every line, or only at some (counting on, or found again).
  std::string many;
  for (int i = 1; i <= 3000; ++i) many += std::string(static_cast<std::size_t>(i % 7), 'x') + "\n";
  for (std::size_t buffer : {100, 1000, 1 << 16})
    for (std::size_t every : {1, 3}) {
      StringSource source(many, 333);
      SceneInput in(source, buffer);
      start(in);
      SceneLine line;
      for (std::size_t i = 1; i <= 3000; ++i) {
        read_scene_line(in, line);
        if (i % every == 0 || i % every == 1) {
          ASSERT_EQ(in.line_number(), i) << "buffer " << buffer << " every " << every;
        }
      }
    }
}

}  // namespace
}  // namespace scenetween
