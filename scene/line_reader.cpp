// The line reader and its text-mode input buffer.
#include "scene/line_reader.hpp"

#include <algorithm>
#include <bit>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <utility>

#include "scene/blocks.hpp"
#include "scene/bytes.hpp"
#include "scene/joined_thread.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace scenetween {
namespace {

// Removes each carriage return that a line feed follows; returns the new
// length.
std::size_t drop_cr_before_lf(char* buf, std::size_t len) {
  std::size_t out = 0, i = 0;
  while (i < len) {
    auto* cr = static_cast<char*>(std::memchr(buf + i, '\r', len - i));
    std::size_t stop = cr ? static_cast<std::size_t>(cr - buf) : len;
    std::memmove(buf + out, buf + i, stop - i);
    out += stop - i;
    i = stop;
    if (!cr) break;
    if (i + 1 >= len || buf[i + 1] != '\n') buf[out++] = '\r';
    ++i;
  }
  return out;
}

// Removes every NUL byte; returns the new length.
std::size_t drop_nul(char* buf, std::size_t len) {
  auto* first = static_cast<char*>(std::memchr(buf, '\0', len));
  if (!first) return len;
  std::size_t out = static_cast<std::size_t>(first - buf);
  for (std::size_t i = out + 1; i < len; ++i)
    if (buf[i] != '\0') buf[out++] = buf[i];
  return out;
}

// Line feeds are counted for blocks of this many bytes; within a block,
// when a line's number is asked for.
constexpr std::size_t block = 64;

// The line feeds among n bytes at p, n at most a block.
std::uint32_t feeds_in(const char* p, std::size_t n) {
#if defined(__SSE2__)
  if (n == block) {
    const __m128i lf = _mm_set1_epi8('\n');
    __m128i sum = _mm_setzero_si128();  // at most 16 a lane
    for (std::size_t i = 0; i < block; i += 16)
      sum = _mm_sub_epi8(sum, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), lf));
    __m128i s = _mm_sad_epu8(sum, _mm_setzero_si128());
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(s) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(s, s)));
  }
#endif
  std::uint32_t feeds = 0;
  for (std::size_t i = 0; i < n; ++i) feeds += p[i] == '\n';
  return feeds;
}

// The line feeds among the first n bytes at p, n below a block. Where
// readable bytes reach a whole block, it is compared at once and the bytes
// from n on (no text yet) are masked off.
std::uint32_t feeds_before(const char* p, std::size_t n, std::size_t readable) {
#if defined(__SSE2__)
  if (readable >= block) {
    const __m128i lf = _mm_set1_epi8('\n');
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < block; i += 16) {
      __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      mask |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, lf))))
              << i;
    }
    return bytes::popcount64(mask & ((std::uint64_t{1} << n) - 1));
  }
#endif
  (void)readable;
  return feeds_in(p, n);  // byte by byte: n is below a block
}

// counts[b]: the line feeds of buf[0, n) before block b; the last entry
// holds them all.
void count_feeds(const char* buf, std::size_t n, std::vector<std::uint32_t>& counts) {
  std::size_t blocks = (n + block - 1) / block;
  counts.resize(blocks + 1);
  std::uint32_t total = 0;
  for (std::size_t b = 0; b < blocks; ++b) {
    counts[b] = total;
    total += feeds_in(buf + b * block, std::min(block, n - b * block));
  }
  counts[blocks] = total;
}

}  // namespace

long FileSource::read(char* buf, std::size_t n) {
  if (failed_) return -1;
  std::size_t got = std::fread(buf, 1, n, file_);
  // fread stops at an error as at the end: the bytes before it count, and
  // the error is told at the next call, without reading on past it.
  if (got < n && std::ferror(file_)) {
    failed_ = true;
    if (got == 0) return -1;
  }
  return static_cast<long>(got);
}

long StringSource::read(char* buf, std::size_t n) {
  std::size_t take = std::min({n, chunk_, text_.size() - pos_});
  std::memcpy(buf, text_.data() + pos_, take);
  pos_ += take;
  return static_cast<long>(take);
}

// What one fill of a buffer gave: the bytes at its start, and what was
// known of the input after them.
struct SceneInput::Chunk {
  std::size_t size = 0;
  bool eof = false;
  bool error = false;
  bool had_mark = false;
  bool cut = false;  // of the end: a 0x1A ended the input, with bytes after it
};

// The source as text mode reads it, a buffer at a time. Whichever thread
// reads the input has it to itself.
class SceneInput::Converter {
 public:
  Converter(ByteSource& source, bool follow_blocks)
      : source_(source), follow_blocks_(follow_blocks) {}
  // Fills buf with the next converted bytes, and index with their line
  // feeds and blocks. Called again only while no chunk has shown end of
  // input or an error.
  Chunk fill(char* buf, std::size_t size, Index& index);

 private:
  long read_source(char* buf, std::size_t n);

  Chunk convert(char* buf, std::size_t size);

  ByteSource& source_;
  bool follow_blocks_;
  BlockState blocks_;  // after the bytes converted so far
  bool held_cr_ = false;  // a carriage return at a chunk's end, its partner unseen
  bool stopped_ = false;  // 0x1A seen: the input ends after the buffer
  bool cut_ = false;      // and bytes came after it
  // The first bytes, while they could still be a byte-order mark.
  bool mark_checked_ = false;
  bool had_mark_ = false;
  char lead_[3] = {};
  std::size_t lead_len_ = 0;
  std::size_t lead_pos_ = 0;
  long lead_end_ = 1;  // 0 or -1 when the source ended while they were read
};

// The UTF-8 byte-order mark, which some Windows editors put first.
constexpr char byte_order_mark[3] = {'\xEF', '\xBB', '\xBF'};

// Reads the source as ByteSource::read does, without a byte-order mark at
// its very start. The first read decides; when it gives fewer than three
// bytes that could begin a mark, they are held and the source is read on
// until they show, then handed out first.
long SceneInput::Converter::read_source(char* buf, std::size_t n) {
  if (!mark_checked_) {
    mark_checked_ = true;
    long got = source_.read(buf, n);
    if (got <= 0) return got;
    auto have = static_cast<std::size_t>(got);
    if (have >= 3) {
      if (std::memcmp(buf, byte_order_mark, 3) != 0) return got;
      had_mark_ = true;
      std::memmove(buf, buf + 3, have - 3);
      if (have > 3) return got - 3;
    } else {
      std::memcpy(lead_, buf, have);
      lead_len_ = have;
      while (lead_len_ < 3 && std::memcmp(lead_, byte_order_mark, lead_len_) == 0) {
        long more = source_.read(lead_ + lead_len_, 3 - lead_len_);
        if (more <= 0) {
          lead_end_ = more;
          break;
        }
        lead_len_ += static_cast<std::size_t>(more);
      }
      if (lead_len_ == 3 && std::memcmp(lead_, byte_order_mark, 3) == 0) {
        had_mark_ = true;
        lead_len_ = 0;
      }
    }
  }
  if (lead_pos_ < lead_len_) {
    std::size_t take = std::min(n, lead_len_ - lead_pos_);
    std::memcpy(buf, lead_ + lead_pos_, take);
    lead_pos_ += take;
    return static_cast<long>(take);
  }
  if (lead_end_ <= 0) return lead_end_;
  return source_.read(buf, n);
}

SceneInput::Chunk SceneInput::Converter::fill(char* buf, std::size_t size, Index& index) {
  Chunk c = convert(buf, size);
  count_feeds(buf, c.size, index.feeds);
  index.base = blocks_.blocks();
  index.marks.clear();
  if (follow_blocks_) {
    // The scan sees every '#' in code, which is all a directive can hold.
    blocks_.feed(std::string_view(buf, c.size), &index.marks);
    index.hashes = blocks_.take_hashes();
  } else {
    index.hashes = std::memchr(buf, '#', c.size) != nullptr;
  }
  return c;
}

SceneInput::Chunk SceneInput::Converter::convert(char* buf, std::size_t size) {
  Chunk c;
  c.had_mark = had_mark_;
  if (stopped_) {
    c.eof = true;
    c.cut = cut_;
    return c;
  }
  std::size_t start = 0;
  if (held_cr_) buf[start++] = '\r';
  long n = read_source(buf + start, size - start);
  c.had_mark = had_mark_;  // the first read decides
  if (n < 0) {
    c.error = true;
    n = 0;
  }
  std::size_t len = start + static_cast<std::size_t>(n);
  held_cr_ = false;
  if (n == 0) {
    // A carriage return held back from the last chunk stands alone. The
    // source is not read again: a terminal gives its end once (Ctrl+D),
    // and a second read would wait for more typing.
    c.eof = !c.error;
    c.size = len;
    return c;
  }
  if (auto* z = static_cast<char*>(std::memchr(buf, 0x1A, len))) {
    // Whether bytes follow it (POV-Ray reads them): where the read ended
    // with it, one more byte tells, but not from a terminal, whose read
    // would wait for more typing.
    std::size_t at = static_cast<std::size_t>(z - buf);
    char after;
    cut_ = at + 1 < len || (!source_.typed() && read_source(&after, 1) > 0);
    len = at;
    stopped_ = true;
  }
  // Whether a carriage return ending the chunk pairs with a line feed shows
  // only in the next chunk.
  if (!stopped_ && len > 0 && buf[len - 1] == '\r') {
    held_cr_ = true;
    --len;
  }
  len = drop_cr_before_lf(buf, len);
  c.size = drop_nul(buf, len);
  return c;
}

// The reading thread and a ring of buffers that it fills in turn; the
// caller takes them in the same order, each in exchange for the one it
// has read.
class SceneInput::Background {
 public:
  static constexpr std::size_t ahead = 5;  // buffers, besides the caller's

  Background(Converter& converter, std::size_t size) : converter_(converter) {
    for (Slot& s : slots_) s.buf.resize(size);
    thread_.start([this]() noexcept { read_loop(); });
  }
  ~Background() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

  // Swaps the next filled buffer into buf, waiting for it if need be, and
  // gives buf's old one back to be filled again.
  Chunk take(std::vector<char>& buf, Index& index) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return ready_ > 0; });
    Slot& s = slots_[taken_++ % ahead];
    --ready_;
    if (s.failure) std::rethrow_exception(s.failure);
    std::swap(buf, s.buf);
    std::swap(index, s.index);
    // A reader waiting for a free buffer is woken only once half of them
    // are free, to fill them in one go: each wake costs a system call.
    if (ready_ <= ahead / 2) changed_.notify_all();
    return s.chunk;
  }

 private:
  struct Slot {
    std::vector<char> buf;
    Index index;
    Chunk chunk;
    std::exception_ptr failure;
  };

  // Fills the slots in turn, each once the caller has taken what it held,
  // up to the chunk that ends the input. No lock is held while reading: a
  // slot being filled is neither ready nor held by the caller. A failure
  // goes to the caller in its slot.
  void read_loop() noexcept {
    for (std::size_t filled = 0;; ++filled) {
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return stop_ || ready_ < ahead; });
        if (stop_) return;
      }
      Slot& s = slots_[filled % ahead];
      // Out of memory (the index of a buffer) is raised in the caller's
      // thread, where the buffer is taken.
      bool last;
      try {
        s.chunk = converter_.fill(s.buf.data(), s.buf.size(), s.index);
        last = s.chunk.eof || s.chunk.error;
      } catch (...) {
        s.failure = std::current_exception();
        last = true;
      }
      std::lock_guard lock(mutex_);
      ++ready_;
      changed_.notify_all();
      if (last) return;
    }
  }

  Converter& converter_;
  Slot slots_[ahead];
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t ready_ = 0;  // filled and not yet taken
  std::size_t taken_ = 0;
  bool stop_ = false;
  JoinedThread thread_;  // last: it uses the members above
};

SceneInput::SceneInput(ByteSource& source, std::size_t buffer_size, bool follow_blocks)
    : source_(source),
      converter_(std::make_unique<Converter>(source, follow_blocks)),
      buf_(buffer_size < 2 ? 2 : buffer_size), prev_buf_(buf_.size()) {}

SceneInput::~SceneInput() {
  background_.reset();  // the thread first: it uses the converter
}

std::size_t SceneInput::read_ahead_bytes() const {
  // An index holds four bytes for every 64 of its buffer, and a few marks.
  return Background::ahead * (buf_.size() + buf_.size() / 16);
}

void SceneInput::read_in_background() {
  if (background_ || ended()) return;
  // The buffers first, then the thread. Without memory for them or a
  // thread to be had, the reads stay in the caller's thread.
  try {
    background_ = std::make_unique<Background>(*converter_, buf_.size());
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
}

void SceneInput::refill() {
  // The last line's place, while its buffer is here.
  if (number_pending_) settle_number();
  if (blocks_pending_) settle_blocks();
  if (!index_.feeds.empty()) feeds_before_ += index_.feeds.back();  // the buffer was read to its end
  // The buffer read becomes the one before, for text_before(). A line
  // that started in the one before that takes its text before now.
  if (reading_line_ && !before_taken_) {
    if (line_in_prev_) {
      text_before(true, line_start_, true);
      before_taken_ = true;
    }
    line_in_prev_ = true;
    line_plain_ = false;
  }
  if (end_ >= text_before_max) {
    older_.clear();  // the buffer alone holds the look back
  } else {
    std::size_t take = std::min(prev_end_, text_before_max);
    older_.append(prev_buf_.data() + prev_end_ - take, take);
    if (older_.size() > text_before_max) older_.erase(0, older_.size() - text_before_max);
  }
  std::swap(buf_, prev_buf_);
  prev_end_ = end_;
  base_ += end_;
  mark_at_ = 0;
  fresh_buffer_ = true;
  line_end_ = npos;
  Chunk c = background_ ? background_->take(buf_, index_)
                        : converter_->fill(buf_.data(), buf_.size(), index_);
  pos_ = 0;
  end_ = c.size;
  eof_ = c.eof;
  error_ = c.error;
  had_mark_ = c.had_mark;
  ctrl_z_cut_ = c.cut;
}

// Where the last line read stands: its number, and the blocks before it.
void SceneInput::settle_number() {
  number_pending_ = false;
  line_number_ = number_at(line_start_);
}

// The number of the line that starts at offset at of buf_.
std::size_t SceneInput::number_at(std::size_t at) const {
  std::size_t b = at / block;
  std::size_t feeds = index_.feeds.empty() ? 0 : index_.feeds[b];
  feeds += feeds_before(buf_.data() + b * block, at - b * block, buf_.size() - b * block);
  return feeds_before_ + feeds + 1;
}

std::size_t SceneInput::next_line_number() {
  if (pos_ < end_) return number_at(pos_);
  return feeds_before_ + (index_.feeds.empty() ? 0 : index_.feeds.back()) + 1;
}

void SceneInput::settle_blocks() {
  blocks_pending_ = false;
  const auto& marks = index_.marks;
  std::size_t was = mark_at_;
  while (mark_at_ < marks.size() && marks[mark_at_].at <= line_start_) ++mark_at_;
  // The blocks follow from the buffer and the marks passed: where neither
  // changed, they stand.
  if (mark_at_ == was && !fresh_buffer_) return;
  fresh_buffer_ = false;
  line_blocks_ = mark_at_ > 0 ? marks[mark_at_ - 1].state : index_.base;
}

Blocks SceneInput::blocks_after() {
  if (blocks_pending_) settle_blocks();
  // Marks are looked up from the last line's on, which stays where it is.
  const auto& marks = index_.marks;
  std::size_t i = mark_at_;
  while (i < marks.size() && marks[i].at <= pos_) ++i;
  return i > 0 ? marks[i - 1].state : index_.base;
}

bool SceneInput::line_changes_blocks() {
  if (blocks_pending_) settle_blocks();
  if (line_in_prev_ || before_taken_) return changes_blocks(line_blocks_, blocks_after());
  // Marks come only where the blocks change: one at the line's end, or none.
  const auto& marks = index_.marks;
  return mark_at_ < marks.size() && marks[mark_at_].at <= pos_;
}

// How many of the next n bytes from pos_ stand before the first line whose
// end changes the blocks: a run of equal lines stops there, so that the
// line that opens (or closes) something comes on its own.
std::size_t SceneInput::before_change(std::size_t n, bool directives) {
  if (blocks_pending_) settle_blocks();
  const auto& marks = index_.marks;
  const char* s = buf_.data();
  std::size_t i = mark_at_;
  while (i < marks.size() && marks[i].at <= pos_) ++i;
  std::size_t end = pos_ + n;  // the first byte of the line that stops the run, or pos_ + n
  if (i < marks.size() && marks[i].at - pos_ <= n) end = marks[i].at - 1;  // that line's end
  if (directives)
    if (const void* h = std::memchr(s + pos_, '#', end - pos_)) end = static_cast<const char*>(h) - s;
  if (end == pos_ + n) return n;
  while (end > pos_ && s[end - 1] != '\n') --end;
  return end - pos_;
}

std::string_view SceneInput::text_before() {
  if (before_taken_) return before_;
  return text_before(line_in_prev_, line_start_, false);
}

// The text before offset at of buf_, or of prev_buf_ (in_prev), as
// text_before() gives it; with keep, always in before_.
std::string_view SceneInput::text_before(bool in_prev, std::size_t at, bool keep) {
  const char* here = in_prev ? prev_buf_.data() : buf_.data();
  std::size_t start = in_prev ? base_ - prev_end_ : base_;  // the input's offset of here[0]
  std::string_view v;
  if (at >= text_before_max && !keep) {
    v = std::string_view(here + at - text_before_max, text_before_max);
  } else if (start == 0 && !keep) {
    v = std::string_view(here, at);
  } else {
    // From the back: the text here, the buffer before, what stood before it.
    std::size_t from_here = std::min(at, text_before_max);
    std::size_t from_prev = in_prev ? 0 : std::min(prev_end_, text_before_max - from_here);
    std::size_t from_older = in_prev || from_prev == prev_end_
                                 ? std::min(older_.size(), text_before_max - from_here - from_prev)
                                 : 0;
    before_.assign(older_, older_.size() - from_older);
    before_.append(prev_buf_.data() + prev_end_ - from_prev, from_prev);
    before_.append(here + at - from_here, from_here);
    v = before_;
  }
  if (start + at > v.size()) {  // not from the input's start: whole lines only
    std::size_t nl = v.find('\n');
    v = nl == v.npos ? std::string_view() : v.substr(nl + 1);
  }
  if (keep) {
    before_.erase(0, before_.size() - v.size());
    v = before_;
  }
  return v;
}

std::string_view read_scene_piece(SceneInput& in) {
  while (in.pos_ == in.end_) {
    if (in.ended()) return {};
    in.refill();
  }
  const char* p = in.buf_.data() + in.pos_;
  std::size_t avail = in.end_ - in.pos_;
  auto* nl = static_cast<const char*>(std::memchr(p, '\n', avail));
  std::size_t take = nl ? static_cast<std::size_t>(nl - p) + 1 : avail;
  in.pos_ += take;
  return std::string_view(p, take);
}

void read_scene_line(SceneInput& in, SceneLine& line) {
  line.storage.clear();
  line.text = {};
  while (in.pos_ == in.end_ && !in.ended()) in.refill();
  // Lines read one after another count on from the last number found:
  // batches ask for the number of every differing line.
  if (!in.number_pending_ && in.pos_ == in.line_end_) ++in.line_number_;
  else in.number_pending_ = true;
  in.line_start_ = in.pos_;
  // In a buffer without marks the blocks stay those found for its first line.
  in.blocks_pending_ = in.fresh_buffer_ || !in.index_.marks.empty();
  in.line_in_prev_ = in.before_taken_ = false;
  in.line_plain_ = in.index_.marks.empty() && !in.index_.hashes;
  in.reading_line_ = true;
  bool pieced = false;
  for (;;) {
    std::string_view piece = read_scene_piece(in);
    if (piece.empty()) break;  // the end of the input
    bool line_end = piece.back() == '\n';
    if (line_end && !pieced) {
      in.line_end_ = in.pos_;
      in.reading_line_ = false;
      line.text = piece;  // whole in the buffer: no copy
      return;
    }
    line.storage.append(piece);
    pieced = true;
    if (line_end) break;
  }
  in.reading_line_ = false;
  line.text = line.storage;
}

std::string_view take_same_lines(SceneInput& a, SceneInput& b, bool directives) {
  using namespace bytes;
  const char* pa = a.buf_.data() + a.pos_;
  const char* pb = b.buf_.data() + b.pos_;
  std::size_t n = std::min(a.end_ - a.pos_, b.end_ - b.pos_);
  n = b.before_next_change(a.before_next_change(n, directives), false);
  // The common prefix: words first, where a differing line mostly parts
  // (a call of memcmp would cost more), then blocks by memcmp, then words
  // and bytes.
  constexpr std::size_t first = 64, block = 256;
  std::size_t same = common_prefix(pa, pb, std::min(n, first));
  if (same == first) {
    while (same + block <= n && std::memcmp(pa + same, pb + same, block) == 0) same += block;
    same += common_prefix(pa + same, pb + same, n - same);
  }
  // Up to the last line feed in it, found a word at a time.
  std::size_t take = same;
  for (;;) {
    if (take < 8) {
      while (take > 0 && pa[take - 1] != '\n') --take;
      break;
    }
    std::uint64_t lf = zero_bytes(load8(pa + take - 8) ^ ('\n' * ones));
    if (lf != 0) {  // the highest one is the last
      take -= static_cast<std::size_t>(std::countl_zero(lf)) / 8;
      break;
    }
    take -= 8;
  }
  // A last line that ends in a name is left for the caller to read alone:
  // the line after it may open the name's subscript, where no switch can
  // begin, so one may have to begin before it.
  std::size_t code = take;
  while (code > 0 && white_space(pa[code - 1])) --code;
  if (code > 0 && (word_char(pa[code - 1]) || pa[code - 1] == '/')) {
    std::size_t start = code;
    while (start > 0 && pa[start - 1] != '\n') --start;
    if (ends_in_name(std::string_view(pa + start, take - start))) take = start;
  }
  a.pos_ += take;
  b.pos_ += take;
  return std::string_view(pa, take);
}

}  // namespace scenetween
