// Libraries opened at run time: a missing library or function is an error that names it, and
// a present one gives the real function.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/SharedLibrary.h"

namespace tamboro {
namespace {

std::string MessageOf(void (*attempt)()) {
  try {
    attempt();
  } catch (const MissingLibraryError& e) {
    return e.what();
  }
  return "";
}

TEST(SharedLibrary, MissingLibraryNamesItAndWhatCannotBeDone) {
  const std::string message =
      MessageOf([] { SharedLibrary("libtamboro-absent.so.7", "nothing can be read"); });
  EXPECT_EQ(message, "libtamboro-absent.so.7 is not installed: nothing can be read");
}

TEST(SharedLibrary, ResolvesARealFunction) {
  const SharedLibrary library("libm.so.6", "no cosine");
  double (*cosine)(double) = nullptr;
  library.Resolve(cosine, "cos");
  ASSERT_NE(cosine, nullptr);
  EXPECT_EQ(cosine(0.5), std::cos(0.5));
}

TEST(SharedLibrary, MissingFunctionNamesLibraryAndFunction) {
  const std::string message = MessageOf([] {
    const SharedLibrary library("libm.so.6", "no cosine");
    double (*cosine)(double) = nullptr;
    library.Resolve(cosine, "tamboro_absent_cos");
  });
  EXPECT_EQ(message, "libm.so.6 has no function tamboro_absent_cos: no cosine");
}

}  // namespace
}  // namespace tamboro
