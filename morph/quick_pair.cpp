// The quick path of a differing pair for POV-Ray's clock.
#include "morph/quick_pair_body.hpp"

namespace scenetween {

template bool quick_merge<false>(std::string_view, std::string_view, Writer*, Writer&, PairResult&,
                                 const ClockText&);

}  // namespace scenetween
