// A small deterministic random generator, the same on every machine, for the
// generated pages and the tests that try many random inputs.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzeki::testing {

class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint32_t Next() {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>(state_ >> 33);
  }
  // A number from 0 to `n` - 1.
  std::size_t Below(std::size_t n) { return Next() % n; }
  // True `percent` times in a hundred.
  bool Chance(unsigned percent) { return Below(100) < percent; }

 private:
  std::uint64_t state_;
};

}  // namespace fuzeki::testing
