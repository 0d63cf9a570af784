#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "base/bytes.hpp"

// Mechanics shared by the engines' hand-written argument scanners. No
// messages, exit codes or I/O live here: every program keeps its own texts.
namespace quor_base::args {

enum class Slot : std::uint8_t { Any, NonEmpty };
using FormPart = std::variant<std::string_view, Slot>;

// Matches args (without argv[0]) against an exact form: literal words must be
// equal, slots take any word (NonEmpty: not ""). Returns the slot words in
// order, or nullopt when the count or any part differs.
std::optional<std::vector<std::string_view>> match_form(std::span<const Bytes> args,
                                                        std::span<const FormPart> form);

class ArgCursor {
 public:
  explicit ArgCursor(std::span<const Bytes> args) : args_(args) {}
  bool done() const { return pos_ >= args_.size(); }
  std::optional<std::string_view> next() {
    if (done()) return std::nullopt;
    return std::string_view(args_[pos_++]);
  }
  std::optional<std::string_view> peek() const {
    if (done()) return std::nullopt;
    return std::string_view(args_[pos_]);
  }
  std::span<const Bytes> rest() const { return args_.subspan(pos_); }
  std::size_t position() const { return pos_; }

 private:
  std::span<const Bytes> args_;
  std::size_t pos_ = 0;
};

// "--format=json" with option "--format" gives "json"; anything else nullopt.
std::optional<std::string_view> value_after_eq(std::string_view word, std::string_view option);

}  // namespace quor_base::args
