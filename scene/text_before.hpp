// The text of a scene before the line read last, for whoever looks back
// from it (a list's count, scene/list_counts.hpp) without knowing where
// it comes from: the line reader's input gives it.
#pragma once

#include <string_view>

namespace scenetween {

class TextBefore {
 public:
  // The whole lines before the line read last, as many of the last bytes
  // as the reader holds; valid until the next read.
  virtual std::string_view text_before() = 0;

 protected:
  ~TextBefore() = default;
};

}  // namespace scenetween
