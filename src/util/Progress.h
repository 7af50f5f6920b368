#pragma once

#include <functional>

namespace util {

// How far long work has got, told now and then: done of total steps. Returns false once the
// user asked to stop; work that cannot stop halfway goes on regardless. An empty one is not told.
using Progress = std::function<bool(int done, int total)>;

}  // namespace util
