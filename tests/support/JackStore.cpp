/*
 * Deletes the user's JACK store when its `__db.001` is empty and no jackd runs.
 */
#include "support/JackStore.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace tamboro::test {

void RemoveHalfMadeJackStore() {
  namespace fs = std::filesystem;
  const fs::path store = "/dev/shm/jack_db-" + std::to_string(getuid());
  std::error_code error;
  const auto size = fs::file_size(store / "__db.001", error);
  // A missing file sets `error`, so without a store nothing is removed.
  if (error || size != 0) return;
  if (std::system("pgrep -x jackd >/dev/null 2>&1") == 0) return;
  fs::remove_all(store, error);
}

}  // namespace tamboro::test
