#pragma once
// Parsed values of one command level, taken back by argument id.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_tree/command.hpp"
#include "cli/command_tree/error.hpp"
#include "cli/command_tree/value.hpp"

namespace quor_cli::command_tree {

enum class Source : std::uint8_t { Default, CommandLine };

class Matches {
 public:
  explicit Matches(const Command& c) : command_(&c) {}

  // take_*: move the value out; nullopt when absent. Asking under another
  // type than the stored one, or for an id the command does not declare, is
  // a program fault.
  std::optional<bool> take_flag(std::string_view id);
  std::optional<std::string> take_text(std::string_view id);
  std::optional<std::string> take_path(std::string_view id);
  std::optional<std::uint64_t> take_unsigned(std::string_view id, const TypeTag& tag);
  std::optional<double> take_f64(std::string_view id);
  std::optional<std::string> take_custom(std::string_view id, const TypeTag& tag);
  std::vector<std::string> take_all_text(std::string_view id);
  std::vector<std::string> take_all_path(std::string_view id);
  std::vector<std::string> take_all_custom(std::string_view id, const TypeTag& tag);
  template <class E>
  std::optional<E> take_word(std::string_view id) {
    auto v = take_one(id, WordSet<E>::tag);
    if (!v) return std::nullopt;
    return static_cast<E>(std::get<std::uint64_t>(v->v));
  }

  struct Chosen {
    std::string name;
    std::unique_ptr<Matches> matches;
  };
  std::optional<Chosen> take_subcommand();
  Source source(std::string_view id) const;
  bool contains(std::string_view id) const;
  const Command& command() const { return *command_; }

  // Used by the parser.
  struct Entry {
    std::vector<Value> values;
    Source source = Source::Default;
    std::size_t occurrences = 0;
  };
  Entry& entry(std::string_view id) { return entries_[std::string(id)]; }
  const Entry* find(std::string_view id) const;
  void set_subcommand(std::string name, std::unique_ptr<Matches> m) {
    sub_ = Chosen{std::move(name), std::move(m)};
  }
  Matches* subcommand_matches() { return sub_ ? sub_->matches.get() : nullptr; }

 private:
  std::optional<Value> take_one(std::string_view id, const TypeTag& tag);
  std::vector<Value> take_every(std::string_view id, const TypeTag& tag);
  const Command* command_;
  std::map<std::string, Entry, std::less<>> entries_;
  std::optional<Chosen> sub_;
};

// Reader helpers: an absent value is the missing-required reader error.
Result<bool> need_flag(Matches& m, std::string_view id);
Result<std::string> need_text(Matches& m, std::string_view id);
Result<std::string> need_path(Matches& m, std::string_view id);
Result<std::uint64_t> need_unsigned(Matches& m, std::string_view id, const TypeTag& tag);
Result<std::string> need_custom(Matches& m, std::string_view id, const TypeTag& tag);
Result<Matches::Chosen> need_subcommand(Matches& m);
template <class E>
Result<E> need_word(Matches& m, std::string_view id) {
  auto v = m.take_word<E>(id);
  if (!v) return std::unexpected(CliError::missing_required(id));
  return *v;
}

}  // namespace quor_cli::command_tree
