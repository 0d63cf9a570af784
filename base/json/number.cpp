#include "base/json/number.hpp"

#include <charconv>
#include <cmath>
#include <cstring>

namespace quor_json {

bool operator==(const Number& a, const Number& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case Number::Kind::U64:
      return a.u == b.u;
    case Number::Kind::I64:
      return a.i == b.i;
    case Number::Kind::F64:
      return a.f == b.f;
  }
  return false;
}

void append_u64(std::string& out, std::uint64_t v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

void append_i64(std::string& out, std::int64_t v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

namespace {

// Shortest round-trip digits of a finite non-zero |x|: digits d1..dn and the
// decimal exponent E of d1 (value = d1.d2...dn * 10^E).
struct Shortest {
  char digits[24];
  int count = 0;
  int exp10 = 0;
};

Shortest shortest(double ax) {
  char buf[40];
  auto r = std::to_chars(buf, buf + sizeof buf, ax, std::chars_format::scientific);
  Shortest s;
  const char* p = buf;
  for (; p < r.ptr && *p != 'e'; ++p) {
    if (*p != '.') s.digits[s.count++] = *p;
  }
  // Trailing zeros of the mantissa never occur in shortest form except the
  // single digit "0", which a non-zero value cannot produce.
  ++p;  // 'e'
  bool neg = *p == '-';
  ++p;
  int e = 0;
  for (; p < r.ptr; ++p) e = e * 10 + (*p - '0');
  s.exp10 = neg ? -e : e;
  return s;
}

void positional(std::string& out, const Shortest& s, bool point_zero) {
  if (s.exp10 < 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-s.exp10 - 1), '0');
    out.append(s.digits, static_cast<std::size_t>(s.count));
    return;
  }
  int int_digits = s.exp10 + 1;
  if (s.count <= int_digits) {
    out.append(s.digits, static_cast<std::size_t>(s.count));
    out.append(static_cast<std::size_t>(int_digits - s.count), '0');
    if (point_zero) out += ".0";
  } else {
    out.append(s.digits, static_cast<std::size_t>(int_digits));
    out += '.';
    out.append(s.digits + int_digits, static_cast<std::size_t>(s.count - int_digits));
  }
}

void exponent(std::string& out, const Shortest& s, bool plus) {
  out += s.digits[0];
  if (s.count > 1) {
    out += '.';
    out.append(s.digits + 1, static_cast<std::size_t>(s.count - 1));
  }
  out += 'e';
  if (s.exp10 < 0) {
    out += '-';
  } else if (plus) {
    out += '+';
  }
  append_u64(out, static_cast<std::uint64_t>(s.exp10 < 0 ? -s.exp10 : s.exp10));
}

}  // namespace

void append_double(std::string& out, double x, FloatStyle style) {
  if (!std::isfinite(x)) {
    if (style == FloatStyle::Json) {
      out += "null";
    } else if (std::isnan(x)) {
      out += "NaN";
    } else {
      out += x < 0 ? "-inf" : "inf";
    }
    return;
  }
  if (std::signbit(x)) out += '-';
  double ax = std::fabs(x);
  if (ax == 0.0) {
    out += style == FloatStyle::Plain ? "0" : "0.0";
    return;
  }
  Shortest s = shortest(ax);
  switch (style) {
    case FloatStyle::Json:
      if (s.exp10 >= -5 && s.exp10 <= 15) {
        positional(out, s, true);
      } else {
        exponent(out, s, true);
      }
      return;
    case FloatStyle::Plain:
      positional(out, s, false);
      return;
    case FloatStyle::General:
      if (s.exp10 >= -4 && s.exp10 <= 15) {
        positional(out, s, true);
      } else {
        exponent(out, s, false);
      }
      return;
  }
}

std::string format_double(double x, FloatStyle style) {
  std::string out;
  append_double(out, x, style);
  return out;
}

void append_fixed(std::string& out, double x, int decimals) {
  if (!std::isfinite(x)) {
    if (std::isnan(x)) {
      out += "NaN";
    } else {
      out += x < 0 ? "-inf" : "inf";
    }
    return;
  }
  if (decimals < 0) decimals = 0;
  // 1.8e308 has 309 integral digits; decimals are bounded by the caller's
  // format, 1100 covers the longest exact expansion of a binary64 value.
  if (decimals > 1100) decimals = 1100;
  char stack_buf[512];
  std::size_t need = 320 + static_cast<std::size_t>(decimals);
  std::string heap;
  char* buf = stack_buf;
  if (need > sizeof stack_buf) {
    heap.resize(need);
    buf = heap.data();
  }
  auto r = std::to_chars(buf, buf + need, x, std::chars_format::fixed, decimals);
  out.append(buf, r.ptr);
}

std::string found_number(const Number& n) {
  std::string out;
  switch (n.kind) {
    case Number::Kind::U64:
      out = "integer `";
      append_u64(out, n.u);
      break;
    case Number::Kind::I64:
      out = "integer `";
      append_i64(out, n.i);
      break;
    case Number::Kind::F64:
      out = "floating point `";
      append_double(out, n.f, FloatStyle::Json);
      break;
  }
  out += '`';
  return out;
}

}  // namespace quor_json
