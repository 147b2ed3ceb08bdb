// The line reader: an input scene read line by line through a large
// buffer, with the text-mode conversions of the tool's home platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "scene/blocks.hpp"
#include "scene/text_before.hpp"

namespace scenetween {

// Where input bytes come from. Production reads files; tests feed strings.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to n bytes into buf: the count, 0 at the end, -1 on error.
  // Not called again once it has given 0 or -1.
  virtual long read(char* buf, std::size_t n) = 0;
  // A person types it (a terminal): nothing is read past where the text
  // ends, as a read there would wait for more typing.
  virtual bool typed() const { return false; }
  // The same bytes from their start, read on their own; null where they
  // cannot be read twice (a pipe, a terminal).
  virtual std::unique_ptr<ByteSource> again() const { return nullptr; }
};

// Reads an open file with fread. The file stays owned by the caller. Once
// a read has failed, every later one fails too.
class FileSource : public ByteSource {
 public:
  explicit FileSource(std::FILE* file) : file_(file) {}
  long read(char* buf, std::size_t n) override;

 private:
  std::FILE* file_;
  bool failed_ = false;
};

// Reads a string, at most chunk bytes a call (to test buffer edges).
class StringSource : public ByteSource {
 public:
  // once: again() gives null, as for a pipe.
  explicit StringSource(std::string text, std::size_t chunk = 1 << 20, bool once = false)
      : text_(std::move(text)), chunk_(chunk), once_(once) {}
  long read(char* buf, std::size_t n) override;
  std::unique_ptr<ByteSource> again() const override {
    if (once_) return nullptr;
    return std::make_unique<StringSource>(text_, chunk_);
  }

 private:
  std::string text_;
  std::size_t chunk_;
  bool once_;
  std::size_t pos_ = 0;
};

// One line of an input, line feed included when it has one. text points
// into the input's buffer or into storage, and stays valid until the next
// read into this line or from its input.
struct SceneLine {
  std::string_view text;
  std::string storage;
};

// An input scene as text mode reads it: carriage return + line feed reads
// as a line feed (a lone carriage return stays), a byte 0x1A ends the
// input, and NUL bytes are dropped. A UTF-8 byte-order mark (EF BB BF) at
// the very start is no text: it is skipped, and remembered. Like a stdio
// stream it shows end of input only once a read has found no more data.
class SceneInput final : public TextBefore {
 public:
  // With follow_blocks, the blocks of the text are followed (for the start
  // scene, whose lines go to the output), else line_blocks() stays open.
  explicit SceneInput(ByteSource& source, std::size_t buffer_size = 1 << 16,
                      bool follow_blocks = true);
  ~SceneInput();
  SceneInput(const SceneInput&) = delete;
  SceneInput& operator=(const SceneInput&) = delete;

  // From now on a thread of the input's own reads and converts the source
  // ahead into a few buffers, handed over in order as the caller reads on;
  // the destructor stops it without reading the rest. For a file, not for
  // a pipe or a terminal, whose reads can wait for ever.
  void read_in_background();
  // What read_in_background() takes besides its thread's stack: the
  // buffers read ahead, with their indexes.
  std::size_t read_ahead_bytes() const;
  // What the input reads from: its bytes can be read again from there.
  ByteSource& source() const { return source_; }

  bool eof() const { return eof_; }
  bool error() const { return error_; }
  // End of input or a read error: nothing more will come.
  bool ended() const { return eof_ || error_; }
  // The input began with a byte-order mark; known once a line was read.
  bool had_mark() const { return had_mark_; }
  // A 0x1A ended the input while bytes followed it, which POV-Ray reads;
  // known at the end of input, where next_line_number() is the line the
  // byte stands on. A 0x1A as the last byte (old DOS files) is no cut.
  bool ctrl_z_cut() const { return ctrl_z_cut_; }

  // The number of the line read last by read_scene_line, from 1, and the
  // blocks the text before it left open. Whoever converts a buffer (the
  // read-ahead thread for a file) counts its line feeds and follows its
  // blocks, so the caller's thread finds both only when asked for, from the
  // line's place in its buffer: at most 64 bytes are scanned for a number.
  std::size_t line_number() {
    if (number_pending_) settle_number();
    return line_number_;
  }
  const Blocks& line_blocks() {
    if (blocks_pending_) settle_blocks();
    return line_blocks_;
  }
  // The blocks before the next line: what the last line read left open,
  // and whether they differ from those before it.
  Blocks blocks_after();
  bool last_line_changes_blocks() {
    // Without marks the blocks stay those the buffer began with.
    if (index_.marks.empty() && !line_in_prev_ && !before_taken_) return false;
    return line_changes_blocks();
  }
  // Whether the last line read may hold a '#': false where its buffer has
  // none.
  bool last_line_may_hold_hash() const {
    return index_.hashes || line_in_prev_ || before_taken_;
  }
  // Whether the last line read changes no blocks and holds no '#', as its
  // buffer has neither: what most lines of a mesh are asked first.
  bool last_line_plain() const { return line_plain_; }
  // The number of the next line, which starts where the reads stand.
  std::size_t next_line_number();
  // The text before the line read last: its whole lines within the last
  // text_before_max bytes of the input (all of them from the input's
  // start), whatever the buffers. Valid until the next read. Asked for
  // seldom, so found only then: the buffer read before stays at hand for
  // it, swapped, not copied.
  static constexpr std::size_t text_before_max = 1 << 10;
  std::string_view text_before() override;

 private:
  // The line feeds and the blocks of a buffer.
  struct Index {
    // The line feeds before each block of 64 bytes, and in all.
    std::vector<std::uint32_t> feeds;
    Blocks base;  // before a line that starts the buffer
    std::vector<BlockMark> marks;
    bool hashes = true;  // whether a '#' stands in it (in code, where blocks are followed)
  };
  struct Chunk;
  class Converter;
  class Background;
  friend void read_scene_line(SceneInput& in, SceneLine& line);
  friend std::string_view read_scene_piece(SceneInput& in);
  friend std::string_view take_same_lines(SceneInput& a, SceneInput& b, bool directives);
  void refill();
  void settle_number();
  void settle_blocks();
  std::size_t before_next_change(std::size_t n, bool directives) {
    if (index_.marks.empty() && !(directives && index_.hashes)) return n;
    return before_change(n, directives);
  }
  std::size_t before_change(std::size_t n, bool directives);
  bool line_changes_blocks();
  std::size_t number_at(std::size_t at) const;
  std::string_view text_before(bool in_prev, std::size_t at, bool keep);

  ByteSource& source_;
  std::unique_ptr<Converter> converter_;
  std::unique_ptr<Background> background_;
  std::vector<char> buf_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool eof_ = false;
  bool error_ = false;
  bool had_mark_ = false;
  bool ctrl_z_cut_ = false;
  Index index_;  // of buf_
  std::size_t feeds_before_ = 0;  // in the buffers before buf_
  std::size_t mark_at_ = 0;  // the index's marks before pos_
  // The last line read starts at line_start_ in buf_, while its number or
  // blocks are still to be found.
  std::size_t line_start_ = 0;
  // Where in buf_ the last line read whole ended; a line read from there
  // has the next number, if that line's number was found.
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
  std::size_t line_end_ = npos;
  bool number_pending_ = false, blocks_pending_ = false;
  std::size_t line_number_ = 0;
  Blocks line_blocks_;
  bool fresh_buffer_ = true;  // line_blocks_ is not yet of buf_'s
  // For text_before(): the buffer read before buf_, its end, and, where it
  // is shorter than the look back, the input's last bytes before it; the
  // input's offset of buf_[0]. The last line read started in prev_buf_
  // (it ran on past its buffer), or its text before was taken into
  // before_ (it ran on past two).
  std::vector<char> prev_buf_;
  std::size_t prev_end_ = 0;
  std::string older_;
  std::size_t base_ = 0;
  bool reading_line_ = false, line_in_prev_ = false, before_taken_ = false;
  bool line_plain_ = false;  // last_line_plain()
  std::string before_;
};

// Empties line and reads the next line of in into it. At the end of the
// input the line is empty (or holds a last line without line feed) and
// in.eof() is set; a read error keeps what was read and sets in.error().
void read_scene_line(SceneInput& in, SceneLine& line);

// The next text of in up to and including a line feed, or as much of a
// longer line as the buffer holds, so that a line of any length is read in
// pieces of bounded size. Valid until the next read from in; empty only
// once in.ended().
std::string_view read_scene_piece(SceneInput& in);

// Takes the whole lines that stand byte for byte the same at the heads of
// both inputs, as far as both have read, without reading more, and up to
// the first line that changes the blocks either input follows (and, with
// directives, the first that holds a '#'): every place between them has
// the same blocks. Returns them as one text from a's buffer (valid until
// the next read from a), or an empty text. The same as reading them pair
// by pair, only faster.
std::string_view take_same_lines(SceneInput& a, SceneInput& b, bool directives = false);

}  // namespace scenetween
