// A differing pair merged without its tokens, where the lines differ only
// in numbers: the common case of an edited scene.
#pragma once

#include <string_view>

#include "morph/clock.hpp"
#include "morph/pair_result.hpp"
#include "scene/writer.hpp"

namespace scenetween {

// Merges line1 and line2 as merge_pair does, writing the same bytes to out
// and console, where the lines agree byte for byte but for numbers that
// differ and the rules of the walk let every one of them move: no string,
// no comment, no character the tokenizer warns about, no number that is
// part of a name or an exponent or may be a list's count, both lines
// ending in a line feed. Returns
// false, having written nothing, where it cannot tell: then the token walk
// must merge the pair. The expressions follow clock's name: made for
// POV-Ray's clock, and for another (named, where !clock.standard).
template <bool named>
bool quick_merge(std::string_view line1, std::string_view line2, Writer* out, Writer& console,
                 PairResult& result, const ClockText& clock);
extern template bool quick_merge<false>(std::string_view, std::string_view, Writer*, Writer&,
                                        PairResult&, const ClockText&);
extern template bool quick_merge<true>(std::string_view, std::string_view, Writer*, Writer&,
                                       PairResult&, const ClockText&);

}  // namespace scenetween
