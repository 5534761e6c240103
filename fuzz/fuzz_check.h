// What the fuzz targets share: a check that stops the fuzzer with a message
// when something that must always hold does not.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace fuzeki::fuzz {

[[noreturn]] inline void Violated(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: must always hold: %s\n", file, line, what);
  std::abort();
}

inline std::string_view AsText(const unsigned char* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace fuzeki::fuzz

#define FUZZ_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : ::fuzeki::fuzz::Violated(#condition, __FILE__, __LINE__))
