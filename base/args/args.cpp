#include "base/args/args.hpp"

namespace quor_base::args {

std::optional<std::vector<std::string_view>> match_form(std::span<const Bytes> args,
                                                        std::span<const FormPart> form) {
  if (args.size() != form.size()) return std::nullopt;
  std::vector<std::string_view> slots;
  for (std::size_t i = 0; i < form.size(); ++i) {
    std::string_view word = args[i];
    if (const auto* lit = std::get_if<std::string_view>(&form[i])) {
      if (word != *lit) return std::nullopt;
    } else {
      if (std::get<Slot>(form[i]) == Slot::NonEmpty && word.empty()) return std::nullopt;
      slots.push_back(word);
    }
  }
  return slots;
}

std::optional<std::string_view> value_after_eq(std::string_view word, std::string_view option) {
  if (word.size() <= option.size() || word.substr(0, option.size()) != option || word[option.size()] != '=') {
    return std::nullopt;
  }
  return word.substr(option.size() + 1);
}

}  // namespace quor_base::args
