#pragma once
// Deterministic source mutation for robustness tests: a fixed generator and
// edits on the words, blanks and punctuation of a text, so that a failing
// iteration reproduces from its seed and number on every machine.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quor_testing {

// SplitMix64: the same sequence for a seed everywhere, unlike the standard
// library's distributions.
class SplitMix {
 public:
  explicit SplitMix(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next();
  // Uniform enough in 0..n-1; 0 when n is 0.
  std::size_t below(std::size_t n);

 private:
  std::uint64_t state_;
};

// Runs of word characters (letters, digits, _ $ ' `), runs of blanks and
// single punctuation characters; joined they give the text back.
std::vector<std::string> source_pieces(std::string_view text);

// `text` repeated `n` times.
std::string repeat(std::string_view text, std::size_t n);

// One to four edits of a seed picked by `rng`: delete, duplicate or swap a
// piece, truncate, splice in a fragment, repeat a short run (which nests
// whatever it opens) or splice in a run of another seed.
std::string mutate_source(std::span<const std::string> seeds, std::span<const std::string> fragments, SplitMix& rng);

}  // namespace quor_testing
