#include "morph/merged_line.hpp"

#include <algorithm>

#include "morph/switches.hpp"

namespace scenetween {
namespace {

// A held line that outgrows the output's window; one a thread, kept for
// the next such line.
std::string& spill_buffer() {
  thread_local std::string buffer;
  return buffer;
}

}  // namespace

void MergedLine::grow(std::size_t n) {
  std::size_t used = static_cast<std::size_t>(o_ - start_);
  std::string& spill = spill_buffer();
  std::size_t size = std::max(2 * (used + n), 4 * window);
  if (spilled_) {
    spill.resize(size);
  } else {
    spill.resize(size);
    std::memcpy(spill.data(), start_, used);
    spilled_ = true;
  }
  start_ = spill.data();
  o_ = start_ + used;
  lim_ = start_ + spill.size();
}

void MergedLine::open_switch(std::string& prefix) {
  if (!o_) return;
  prefix.assign(start_, static_cast<std::size_t>(o_ - start_));
  o_ = start_;
  text(switch_if);
  text(prefix);
}

void MergedLine::finish() {
  if (!o_) return;
  auto n = static_cast<std::size_t>(o_ - start_);
  if (spilled_) out_->put(std::string_view(start_, n));  // the window was never committed
  else out_->commit(n);
  o_ = nullptr;
}

void MergedLine::exact_expression(std::string_view a, std::string_view b, bool plus) {
  ExactNumber x, y;
  // Both were accepted as numbers already.
  exact_number(a, x);
  exact_number(b, y);
  auto number = [this](const ExactNumber& n) {
    if (n.minus) text("-");
    text(n.whole);
    text(".");
    text(n.decimals);
    for (std::size_t i = 0; i < n.zeros; ++i) text("0");
  };
  if (plus) text("+");
  text(" (");
  number(x);
  text("+(");
  number(y);
  text("-");
  number(x);
  text(")*clock) ");
}

}  // namespace scenetween
