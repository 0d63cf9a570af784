#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace quor_json {

// A JSON number as the whole system classifies it: 0..2^64-1 is U64, a
// negative integer down to -2^63 is I64, everything else (fractions,
// exponents, integers beyond both ranges and -0) is F64.
struct Number {
  enum class Kind : std::uint8_t { U64, I64, F64 };
  Kind kind = Kind::U64;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double f = 0.0;

  static Number of_u64(std::uint64_t v) { return Number{Kind::U64, v, 0, 0.0}; }
  static Number of_i64(std::int64_t v) { return v >= 0 ? of_u64(static_cast<std::uint64_t>(v)) : Number{Kind::I64, 0, v, 0.0}; }
  static Number of_f64(double v) { return Number{Kind::F64, 0, 0, v}; }
  friend bool operator==(const Number& a, const Number& b);
};

// Json: every JSON number ("2.0", "1e+16", non-finite -> "null").
// Plain: positional only, integral values without ".0" (texts).
// General: positional for 1e-4 <= |x| < 1e16, else exponent without "+".
enum class FloatStyle : std::uint8_t { Json, Plain, General };

void append_double(std::string& out, double x, FloatStyle style);
// Exactly `decimals` digits after the point, correctly rounded.
void append_fixed(std::string& out, double x, int decimals);
std::string format_double(double x, FloatStyle style);

void append_u64(std::string& out, std::uint64_t v);
void append_i64(std::string& out, std::int64_t v);

// Text for a found number: "integer `7`" or "floating point `1.5`".
std::string found_number(const Number& n);

}  // namespace quor_json
