#include "scene/count_uses.hpp"

#include <gtest/gtest.h>

namespace scenetween {
namespace {

TEST(CountUses, Placeholder) { SUCCEED(); }

}  // namespace
}  // namespace scenetween
