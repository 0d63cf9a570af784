#include "base/json/error.hpp"

#include "base/json/number.hpp"

namespace quor_json {

std::string ReadError::describe() const {
  std::string out = message;
  if (position) {
    out += " at line ";
    append_u64(out, position->line);
    out += " column ";
    append_u64(out, position->column);
  }
  return out;
}

std::string name_list(const std::string_view* names, std::size_t count) {
  std::string out;
  auto quoted = [&](std::string_view n) {
    out += '`';
    out += n;
    out += '`';
  };
  if (count == 1) {
    quoted(names[0]);
  } else if (count == 2) {
    quoted(names[0]);
    out += " or ";
    quoted(names[1]);
  } else if (count > 2) {
    out += "one of ";
    for (std::size_t k = 0; k < count; ++k) {
      if (k > 0) out += ", ";
      quoted(names[k]);
    }
  }
  return out;
}

std::string found_string(std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "string \"";
  for (char ch : s) {
    unsigned char c = static_cast<unsigned char>(ch);
    switch (ch) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += "\\u{";
          if (c >= 16) out += kHex[c >> 4];
          out += kHex[c & 15];
          out += '}';
        } else {
          out += ch;
        }
    }
  }
  out += '"';
  return out;
}

ReadError data_error(std::string message) { return ReadError{ErrorKind::Data, std::move(message), std::nullopt}; }

ReadError unknown_field(std::string_view key, const std::string_view* names, std::size_t count) {
  std::string m = "unknown field `";
  m += key;
  if (count == 0) {
    m += "`, there are no fields";
  } else {
    m += "`, expected ";
    m += name_list(names, count);
  }
  return data_error(std::move(m));
}

ReadError duplicate_field(std::string_view key) {
  std::string m = "duplicate field `";
  m += key;
  m += '`';
  return data_error(std::move(m));
}

ReadError missing_field(std::string_view key) {
  std::string m = "missing field `";
  m += key;
  m += '`';
  return data_error(std::move(m));
}

ReadError unknown_variant(std::string_view v, const std::string_view* names, std::size_t count) {
  std::string m = "unknown variant `";
  m += v;
  if (count == 0) {
    m += "`, there are no variants";
  } else {
    m += "`, expected ";
    m += name_list(names, count);
  }
  return data_error(std::move(m));
}

ReadError invalid_length(std::uint64_t n, std::string_view what) {
  std::string m = "invalid length ";
  append_u64(m, n);
  m += ", expected ";
  m += what;
  return data_error(std::move(m));
}

std::string with_elements(std::string_view prefix, std::uint64_t n) {
  std::string m(prefix);
  m += " with ";
  append_u64(m, n);
  m += n == 1 ? " element" : " elements";
  return m;
}

}  // namespace quor_json

namespace quor_json::detail {
ReadError out_of_memory() { return data_error("memory exhausted while reading"); }
}  // namespace quor_json::detail
