// The entry of every test program. It starts the way every program of the
// suite starts (SIGPIPE ignored), so code under test that writes to a child
// or a pipe whose reader has gone sees EPIPE, as it does in production,
// instead of the test program dying of the signal.
#include <gtest/gtest.h>

#include "base/io/io.hpp"

int main(int argc, char** argv) {
  quor_base::io::init_process();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
