// The quick path of a differing pair for a clock that is not POV-Ray's.
#include "morph/quick_pair_body.hpp"

namespace scenetween {

template bool quick_merge<true>(std::string_view, std::string_view, Writer*, Writer&, PairResult&,
                                const ClockText&);

}  // namespace scenetween
