#include "morph/hold.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "morph/switches.hpp"

namespace scenetween {
namespace {

void end_line(std::string& s) {
  if (!s.empty() && s.back() != '\n') s += '\n';
}

}  // namespace

Hold::Hold(Writer* out, std::function<void(std::string_view)> note, const Notes& notes,
           const ClockText& clock, std::size_t bound)
    : out_(out), note_(std::move(note)), notes_(notes), clock_(clock), bound_(bound) {
  beyond_ = "no switch can stand around it within the ";
  beyond_ += bound % (1 << 20) == 0 ? std::to_string(bound >> 20) + " MiB"
                                    : std::to_string(bound) + " bytes";
  beyond_ += " held";
}

void Hold::begin(const HoldPoint& p) {
  active_ = true;
  waiting_ = false;
  text_.clear();
  places_.clear();
  for (std::string& r : read_) r.clear();
  dropped_ = false;
  read_kept_ = p.free;
  if (p.free) places_.push_back(place(p));
}

void Hold::read(int side, std::string_view text) {
  if (!read_kept_) return;
  read_[side] += text;
  if (read_[0].size() + read_[1].size() > bound_) trim_read();
}

// The text read before the oldest place goes; where the rest still passes
// the bound, none is kept.
void Hold::trim_read() {
  std::size_t from[2] = {read_[0].size(), read_[1].size()};
  if (!places_.empty()) {
    from[0] = places_.front().read[0];
    from[1] = places_.front().read[1];
  }
  for (int i = 0; i < 2; ++i) read_[i].erase(0, from[i]);
  for (Place& q : places_)
    for (int i = 0; i < 2; ++i) q.read[i] -= from[i];
  if (places_.empty() || read_[0].size() + read_[1].size() > bound_) {
    read_kept_ = false;
    for (std::string& r : read_) r.clear();
  }
}

bool Hold::back_up(std::string (&rest)[2], HoldPoint& from) {
  if (!active_ || !read_kept_ || places_.empty()) return false;
  // Everything from that place on is written again from the rest.
  const Place first = places_.front();
  held_.clear();
  held_bytes_ = 0;
  open_ = false;
  text_.resize(first.at);
  flush_to(text_.size());
  places_.clear();
  active_ = false;
  waiting_ = false;
  for (int i = 0; i < 2; ++i) rest[i] = read_[i].substr(first.read[i]);
  from.free = true;
  from.depth[0] = first.depth[0];
  from.depth[1] = first.depth[1];
  from.line[0] = first.line[0];
  from.line[1] = first.line[1];
  from.before = first.before;
  from.end_before = first.end_before;
  read_kept_ = false;
  return true;
}

void Hold::point(const HoldPoint& p) {
  if (!active_ || !p.free || waiting_) return;
  point_at(p, place(p));
}

void Hold::defer(const HoldPoint& p) {
  if (!active_ || waiting_) return;
  waiting_ = true;
  waiting_point_ = p;
  waiting_place_ = place(p);
}

void Hold::settle(bool free) {
  if (!waiting_) return;
  waiting_ = false;
  if (active_ && free && waiting_point_.free) point_at(waiting_point_, waiting_place_);
}

// The place p, which here stands for: at the end of the text, or, where it
// waited, before the lines without tokens held since.
void Hold::point_at(const HoldPoint& p, Place here) {
  if (open_ && p.depth[0] == start_.depth[0] && p.depth[1] == start_.depth[1]) close(p, here);
  // A later place with no more block directives open serves every switch
  // an earlier one could, but an open switch may still have to begin at or
  // before its start.
  auto served = [&](const Place& q) {
    return here.depth[0] <= q.depth[0] && here.depth[1] <= q.depth[1] &&
           !(open_ && q.at <= start_.at);
  };
  while (!places_.empty() && served(places_.back())) places_.pop_back();
  places_.push_back(here);
  if (open_) return;
  flush_to(places_.front().at);
  if (places_.size() == 1 && text_.empty()) {
    // Nothing before this place can be needed: the hold ends.
    places_.clear();
    active_ = false;
  }
}

void Hold::text(std::string_view text, const long (&low)[2]) {
  drop_below(low);
  text_ += text;
  bound();
}

void Hold::trouble(const HoldTrouble& t, const long (&low)[2]) {
  waiting_ = false;
  drop_below(low);
  Held h{text_.size(), t.start.size(), std::string(t.end), {t.line[0], t.line[1]}, t.note,
         t.whole, t.pair, false, false, false, false, {}, {}, {}};
  h.fallback = t.fallback;
  if (t.fallback) {
    h.merged_kept = t.merged_kept;
    h.merged_whole = t.merged_whole;
    h.merged = t.merged;
    h.merged_note = t.merged_note;
    h.merged_tally = t.merged_tally;
  }
  const char* nowhere =
      "no switch can stand here or around it (brackets, an array, a comment, a string, a "
      "declaration, a macro body or block directives)";
  if (!open_ && places_.empty() && t.fallback && !dropped_) {
    text_ += t.merged;
    fall_back(h, nowhere);
  } else if (!open_ && places_.empty()) {
    text_ += t.start;
    kept_note(h, dropped_ ? beyond_.c_str() : nowhere);
    tally_.kept += t.pair;
  } else {
    text_ += t.start;
    if (!open_) {
      open_ = true;
      start_ = places_.back();
    }
    held_bytes_ += h.end.size();
    held_.push_back(std::move(h));
  }
  bound();
}

void Hold::note(std::string text) {
  if (!open_) {
    // No trouble waits: the notes before it are out.
    note_(text);
    return;
  }
  Held h{text_.size(), 0, {}, {0, 0}, std::move(text), false, false, true, false, false, false, {}, {}, {}};
  held_.push_back(std::move(h));
}

void Hold::end(const char* how) {
  if (!active_) return;
  if (open_) give_up(how);
  flush_to(text_.size());
  places_.clear();
  active_ = false;
  waiting_ = false;
}

// Text in which a scene has fewer block directives open than at a place
// closes a block opened before that place: no switch may begin there.
void Hold::drop_below(const long (&low)[2]) {
  auto closes = [&](const Place& q) {
    return static_cast<long>(q.depth[0]) > low[0] || static_cast<long>(q.depth[1]) > low[1];
  };
  bool start_lost = open_ && closes(start_);
  std::erase_if(places_, closes);
  if (!start_lost) return;
  // The open switch begins earlier, where it takes in the block's start.
  const Place* earlier = nullptr;
  for (const Place& q : places_)
    if (q.at <= start_.at) earlier = &q;
  if (earlier) start_ = *earlier;
  else give_up("its block directives close a block opened before any place a switch can stand");
}

// The open switch ends at p, which here stands for: the held text from its
// start goes out twice, as the start's (the troubles as the start's lines)
// and as the end's; the text after here (lines without tokens) after it.
void Hold::close(const HoldPoint& p, Place& here) {
  std::string s = clock_.switch_if;
  s.append(text_, start_.at, here.at - start_.at);
  end_line(s);
  s += switch_else;
  std::size_t from = start_.at;
  for (const Held& h : held_) {
    s.append(text_, from, h.at - from);
    s += h.end;
    from = h.at + h.size;
  }
  s.append(text_, from, here.at - from);
  end_line(s);
  s += switch_end;
  std::string after = text_.substr(here.at);
  text_.resize(start_.at);
  text_ += s;
  here.at = text_.size();
  text_ += after;
  const std::size_t count[2] = {p.line[0] - start_.line[0], p.line[1] - start_.line[1]};
  // Alone: the switch holds the trouble's own lines and no more.
  bool alone = pairs(held_) == 1 && count[0] == 1 && count[1] == 1;
  for (const Held& h : held_) {
    if (h.own) note_(h.note);
    if (h.note.empty() || h.own) continue;
    std::string n = h.note;
    n += alone ? (h.whole ? "; the line switches whole at clock 0.5\n"
                          : "; the line switches at clock 0.5\n")
               : "; the switch grows to the lines around it\n";
    note_(n);
  }
  if (!alone && notes_.err)
    note_(note_head(notes_, start_.line, count) +
          "these lines switch at clock 0.5 as one: no switch can stand inside them\n");
  tally_.switched += pairs(held_);
  held_.clear();
  held_bytes_ = 0;
  open_ = false;
  // Places inside the switch are gone with its text.
  std::erase_if(places_, [&](const Place& q) { return q.at > start_.at; });
}

// The open switch cannot be written: the troubles in it stay the start's
// lines, or, with merged, those that have one are as they were merged.
void Hold::give_up(const char* how, bool merged) {
  for (const Held& h : held_) {
    if (merged && h.fallback) {
      fall_back(h, how);
    } else {
      kept_note(h, how);
      tally_.kept += h.pair;
    }
  }
  if (merged) {
    for (auto i = held_.rbegin(); i != held_.rend(); ++i) {
      if (!i->fallback) continue;
      const std::size_t at = i->at;
      text_.replace(at, i->size, i->merged);
      const std::size_t to = at + i->merged.size(), from = at + i->size;
      for (Place& q : places_)
        if (q.at >= from) q.at = q.at - from + to;
      if (waiting_ && waiting_place_.at >= from) waiting_place_.at = waiting_place_.at - from + to;
    }
  }
  held_.clear();
  held_bytes_ = 0;
  open_ = false;
}

// The troubles of held that are pairs of lines.
std::size_t Hold::pairs(const std::vector<Held>& held) {
  return static_cast<std::size_t>(
      std::count_if(held.begin(), held.end(), [](const Held& h) { return h.pair; }));
}

// A trouble that goes out as it was merged: its own note and tally.
void Hold::fall_back(const Held& h, const char* how) {
  if (h.merged_kept) {
    if (!h.merged_note.empty()) {
      Held k = h;
      k.note = h.merged_note;
      k.whole = h.merged_whole;
      k.own = false;
      kept_note(k, how);
    }
    ++tally_.kept;
    return;
  }
  if (!h.merged_note.empty()) note_(h.merged_note);
  tally_.switched += h.merged_tally.switched;
  tally_.kept += h.merged_tally.kept;
  tally_.interpolated += h.merged_tally.interpolated;
}

void Hold::kept_note(const Held& h, const char* how) {
  if (h.own) note_(h.note);
  if (h.note.empty() || h.own) return;
  std::string n = h.note;
  n += "; ";
  n += how;
  n += h.whole ? ", so the start scene's line is kept whole\n"
               : ", so the start scene's line is kept\n";
  note_(n);
}

// Writes the held text before at and drops it.
void Hold::flush_to(std::size_t at) {
  if (at == 0) return;
  if (out_) out_->put(std::string_view(text_).substr(0, at));
  text_.erase(0, at);
  for (Place& q : places_) q.at -= at;
  if (waiting_ && waiting_place_.at < at) waiting_ = false;
  waiting_place_.at -= waiting_ ? at : 0;
  start_.at -= open_ ? at : 0;
  for (Held& h : held_) h.at -= at;
}

// Past the bound the oldest places go, and with them an open switch that
// needs the first text held.
void Hold::bound() {
  while (text_.size() + held_bytes_ > bound_) {
    if (open_ && !places_.empty() && places_.front().at < start_.at) {
      dropped_ = true;
      places_.erase(places_.begin());
      flush_to(places_.empty() ? start_.at : std::min(places_.front().at, start_.at));
      continue;
    }
    if (open_) {
      give_up(beyond_.c_str(), false);
      continue;
    }
    dropped_ = true;
    if (places_.size() > 1) {
      places_.erase(places_.begin());
      flush_to(places_.front().at);
    } else {
      flush_to(text_.size());
      places_.clear();
      return;
    }
  }
}

}  // namespace scenetween
