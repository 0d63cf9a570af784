#include "base/testing/mutate.hpp"

#include <algorithm>
#include <iterator>

namespace quor_testing {

std::uint64_t SplitMix::next() {
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

std::size_t SplitMix::below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(next() % n); }

namespace {

enum class PieceClass { Word, Blank, Punct };

PieceClass class_of(char ch) {
  const auto c = static_cast<unsigned char>(ch);
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
      c == '\'' || c == '`' || c >= 0x80) {
    return PieceClass::Word;
  }
  if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') return PieceClass::Blank;
  return PieceClass::Punct;
}

}  // namespace

std::vector<std::string> source_pieces(std::string_view text) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < text.size();) {
    const PieceClass k = class_of(text[i]);
    std::size_t j = i + 1;
    if (k != PieceClass::Punct) {
      while (j < text.size() && class_of(text[j]) == k) ++j;
    }
    out.emplace_back(text.substr(i, j - i));
    i = j;
  }
  return out;
}

std::string repeat(std::string_view text, std::size_t n) {
  std::string out;
  out.reserve(text.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += text;
  return out;
}

std::string mutate_source(std::span<const std::string> seeds, std::span<const std::string> fragments, SplitMix& rng) {
  if (seeds.empty()) return {};
  std::vector<std::string> p = source_pieces(seeds[rng.below(seeds.size())]);
  const auto at_ = [&](std::size_t i) { return p.begin() + static_cast<std::ptrdiff_t>(i); };
  const std::size_t edits = 1 + rng.below(4);
  for (std::size_t e = 0; e < edits && !p.empty(); ++e) {
    const std::size_t at = rng.below(p.size());
    switch (rng.below(8)) {
      case 0: p.erase(at_(at)); break;
      case 1: p.insert(at_(at), std::string(p[at])); break;
      case 2: std::swap(p[at], p[rng.below(p.size())]); break;
      case 3: p.resize(at); break;
      case 4:
      case 5:
        if (!fragments.empty()) p.insert(at_(at), " " + fragments[rng.below(fragments.size())] + " ");
        break;
      case 6: {
        const std::size_t len = 1 + rng.below(std::min<std::size_t>(12, p.size() - at));
        const std::vector<std::string> run(at_(at), at_(at + len));
        const std::size_t times = 2 + rng.below(200);
        for (std::size_t k = 0; k < times; ++k) p.insert(at_(at), run.begin(), run.end());
        break;
      }
      case 7: {
        const std::vector<std::string> other = source_pieces(seeds[rng.below(seeds.size())]);
        if (other.empty()) break;
        const std::size_t from = rng.below(other.size());
        const std::size_t len = 1 + rng.below(std::min<std::size_t>(400, other.size() - from));
        p.insert(at_(at), other.begin() + static_cast<std::ptrdiff_t>(from),
                 other.begin() + static_cast<std::ptrdiff_t>(from + len));
        break;
      }
    }
  }
  std::string out;
  for (const std::string& s : p) out += s;
  return out;
}

}  // namespace quor_testing
