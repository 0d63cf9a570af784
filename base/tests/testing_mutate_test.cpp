// The mutation kit of the robustness tests: reproducible from a seed, and
// its pieces cover the text exactly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/testing/mutate.hpp"

namespace {

using quor_testing::SplitMix;

TEST(TestingMutate, PiecesSplitWordsBlanksAndEachPunctuationCharacter) {
  const std::string text = "module m#(8'hFF) ;\n\t`A $x[3:0]<=é;";
  const std::vector<std::string> p = quor_testing::source_pieces(text);
  EXPECT_EQ(p, (std::vector<std::string>{"module", " ", "m", "#", "(", "8'hFF", ")", " ", ";", "\n\t", "`A", " ",
                                         "$x", "[", "3", ":", "0", "]", "<", "=", "é", ";"}));
  std::string joined;
  for (const auto& s : p) joined += s;
  EXPECT_EQ(joined, text);
  EXPECT_TRUE(quor_testing::source_pieces("").empty());
}

TEST(TestingMutate, TheGeneratorAndTheMutationsRepeatForASeed) {
  SplitMix a(42);
  SplitMix b(42);
  // The first outputs of SplitMix64 for seed 42.
  EXPECT_EQ(a.next(), 0xBDD732262FEB6E95ull);
  EXPECT_EQ(b.next(), 0xBDD732262FEB6E95ull);
  EXPECT_EQ(a.below(0), 0u);

  const std::vector<std::string> seeds = {"module a; wire x; endmodule\n", "module b(input y); assign y = 1; endmodule\n"};
  const std::vector<std::string> fragments = {"(((", "{1000{a}}"};
  SplitMix r1(7);
  SplitMix r2(7);
  bool changed = false;
  for (int i = 0; i < 50; ++i) {
    const std::string m1 = quor_testing::mutate_source(seeds, fragments, r1);
    EXPECT_EQ(m1, quor_testing::mutate_source(seeds, fragments, r2));
    changed = changed || (m1 != seeds[0] && m1 != seeds[1]);
  }
  EXPECT_TRUE(changed);
  EXPECT_EQ(quor_testing::repeat("ab", 3), "ababab");
}

}  // namespace
