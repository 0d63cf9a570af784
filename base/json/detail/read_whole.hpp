#pragma once
// The one shape of every typed read: one value from a whole input, with
// running out of memory turned into a data error so that no exception
// leaves the library.
#include <new>
#include <stdexcept>
#include <utility>

#include "base/json/detail/codec.hpp"
#include "base/json/error.hpp"

namespace quor_json::detail {

ReadError out_of_memory();

// Runs `f` (which returns a Result) with allocation failures as its error.
template <class F>
auto guard_memory(F&& f) -> decltype(f()) {
  try {
    return std::forward<F>(f)();
  } catch (const std::bad_alloc&) {
    return std::unexpected(out_of_memory());
  } catch (const std::length_error&) {
    return std::unexpected(out_of_memory());
  }
}

// Reads exactly one T from `input` through a Source. Text may have
// whitespace around the value and nothing else ("trailing characters");
// a tree is one value by construction.
template <class T, class Source, class Input>
Result<T> read_whole(const Input& input) {
  return guard_memory([&]() -> Result<T> {
    Source s(input);
    T out{};
    auto r = Codec<T>::read(s, out);
    if (!r) return std::unexpected(std::move(r.error()));
    if constexpr (Source::kText) {
      s.skip_ws();
      if (!s.at_end()) return std::unexpected(s.at_lookahead(ErrorKind::Syntax, msg::kTrailingCharacters));
    }
    return out;
  });
}

}  // namespace quor_json::detail
