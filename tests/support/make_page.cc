// Writes one of the benchmark pages to a file, for runs of the real program:
//   fuzeki_make_page SHAPE SCALE FILE
// SHAPE is a shape name of the benchmarks (positions, mixed, ...), SCALE the
// page's size in bytes or the count the shape is measured in.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "support/page_generator.h"

int main(int argc, char** argv) {
  using fuzeki::bench::Shape;
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s SHAPE SCALE FILE\n", argv[0]);
    return 2;
  }
  const std::string_view name = argv[1];
  const std::size_t scale = std::strtoull(argv[2], nullptr, 10);
  for (const Shape shape : {Shape::Mixed, Shape::PositionHeavy, Shape::MixedEmpty,
                            Shape::OtherLines, Shape::CommentHeavy, Shape::OneLongLine,
                            Shape::PlusBarLine, Shape::CommentLines, Shape::Moves}) {
    if (fuzeki::bench::ShapeName(shape) != name) continue;
    const fuzeki::bench::GeneratedPage page = fuzeki::bench::GeneratePage(shape, scale);
    std::FILE* file = std::fopen(argv[3], "wb");
    if (file == nullptr ||
        std::fwrite(page.bytes.data(), 1, page.bytes.size(), file) != page.bytes.size() ||
        std::fclose(file) != 0) {
      std::perror(argv[3]);
      return 1;
    }
    return 0;
  }
  std::fprintf(stderr, "unknown shape: %s\n", argv[1]);
  return 2;
}
