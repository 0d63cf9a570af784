#include <gtest/gtest.h>

#include "qj/qj_kernel/error.hpp"

namespace {

using qj_kernel::QjError;

TEST(QjError, DisplayPrefixesTheHeldTextByKind) {
  EXPECT_EQ(QjError::invalid_input("GDS byte 0: truncated GDS record header").display(),
            "invalid input: GDS byte 0: truncated GDS record header");
  EXPECT_EQ(QjError::invalid_mesh("x").display(), "invalid mesh: x");
  EXPECT_EQ(QjError::material_not_found("cu").display(), "material not found: cu");
  EXPECT_EQ(QjError::invalid_input("a").kind(), QjError::Kind::InvalidInput);
  EXPECT_EQ(QjError::invalid_input("a").text(), "a");
}

}  // namespace
