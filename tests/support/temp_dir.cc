#include "support/temp_dir.h"

#include <random>
#include <system_error>

namespace fuzeki::testing {

TempDir::TempDir() {
  namespace fs = std::filesystem;
  const fs::path base = fs::temp_directory_path();
  std::random_device random;
  // Creating the folder is the test whether its name is free.
  do {
    path_ = base / ("fuzeki-test-" + std::to_string(random()));
  } while (!fs::create_directory(path_));
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::replace);
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace fuzeki::testing
