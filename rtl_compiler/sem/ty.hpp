#pragma once
// Resolved data types: bit counts, signedness and the packed and unpacked
// shape of a declared name or an expression. Every part may be unknown, and
// unknown parts pass through every operation unchanged.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/num/checked.hpp"
#include "rtl_compiler/source.hpp"

namespace quor_rtl_compiler::sem {

using i128 = quor_base::num::i128;
using u128 = quor_base::num::u128;

// Every bit count computed anywhere in the semantic analysis lies in
// 1..=kMaxBits; anything else is unknown.
inline constexpr std::uint32_t kMaxBits = 1u << 20;

class Width {
 public:
  static Width known(std::uint32_t n) { return Width(n); }
  static Width unknown() { return Width(); }
  // Known when n lies within the bit-count limit.
  static Width bounded(u128 n) {
    return n >= 1 && n <= kMaxBits ? Width(static_cast<std::uint32_t>(n)) : Width();
  }
  bool is_known() const { return known_; }
  std::uint32_t bits() const { return n_; }   // 0 when unknown
  std::optional<std::uint32_t> get() const { return known_ ? std::optional<std::uint32_t>(n_) : std::nullopt; }
  friend bool operator==(const Width&, const Width&) = default;

 private:
  Width() = default;
  explicit Width(std::uint32_t n) : known_(true), n_(n) {}
  bool known_ = false;
  std::uint32_t n_ = 0;
};

enum class TypeClass : std::uint8_t { Integral = 0, NonIntegral = 1, Unknown = 2 };
enum class Signedness : std::uint8_t { Signed = 0, Unsigned = 1, Unknown = 2 };

struct Range {
  i128 msb = 0;
  i128 lsb = 0;
  friend bool operator==(const Range&, const Range&) = default;
};

using StructId = std::uint32_t;

struct Type {
  std::vector<Width> packed;
  std::vector<std::optional<Range>> packed_ranges;
  std::vector<std::optional<Range>> unpacked_ranges;
  std::uint32_t unpacked_count = 0;
  Width base = Width::unknown();
  std::optional<StructId> struct_id;
  bool integer_atom = false;
  TypeClass type_class = TypeClass::Unknown;
  Signedness signedness = Signedness::Unknown;

  friend bool operator==(const Type&, const Type&) = default;

  static Type unknown() { return Type{}; }
  // A scalar integral type of that width and signedness.
  static Type integral(Width w, Signedness s) {
    Type t;
    t.base = w;
    t.type_class = TypeClass::Integral;
    t.signedness = s;
    return t;
  }
  static Type one_bit() { return integral(Width::known(1), Signedness::Unsigned); }
  static Type non_integral() {
    Type t;
    t.type_class = TypeClass::NonIntegral;
    return t;
  }

  // The total bit count; unknown for aggregates and non-integral types.
  Width width() const;
  // The type of x[i].
  Type index() const;
  // The type of a part select of `w` elements of the outermost packed dimension.
  Type part_select(Width w) const;
};

struct StructInfo {
  std::vector<std::pair<std::string, Type>> members;
  std::vector<std::pair<std::string, source::PSpan>> member_declarations;

  // A member name declared twice never resolves.
  std::optional<Type> member(std::string_view name) const;
  std::optional<source::PSpan> member_declaration(std::string_view name) const;
};

namespace ty {

bool is_integer_atom(std::string_view keyword);
std::optional<std::pair<Width, Signedness>> atom_type(std::string_view keyword);
bool is_non_integral_type(std::string_view keyword);

// Product of bit counts with the limit checked after every step.
Width mul(Width a, Width b);
Width add(Width a, Width b);

}  // namespace ty

}  // namespace quor_rtl_compiler::sem
