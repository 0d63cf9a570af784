#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quor_base {

// An operating-system error number with its fixed rendering.
struct OsError {
  int code = 0;
  std::string text() const;
};

// "<system description> (os error N)"
std::string os_error_text(int err);

// A broken program invariant, never bad input: message + LF on stderr, exit 101.
[[noreturn]] void internal_fault(std::string_view message);

// One specialisation per error enumeration:
//   template <> struct EnumTable<E> { static constexpr std::array<EnumRow, N> rows{...}; };
// rows are in enumerator order; name is the code spelling, message the fixed text.
struct EnumRow {
  std::string_view name;
  std::string_view message;
};
template <class E>
struct EnumTable;

template <class E>
constexpr const EnumRow& enum_row(E e) {
  return EnumTable<E>::rows[static_cast<std::size_t>(e)];
}
template <class E>
constexpr std::string_view enum_name(E e) {
  return enum_row(e).name;
}
template <class E>
constexpr std::string_view enum_message(E e) {
  return enum_row(e).message;
}

}  // namespace quor_base
