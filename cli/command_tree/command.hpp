#pragma once
// Declarations of commands and arguments: plain values, built once and
// immutable after finalize().
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_tree/value.hpp"

namespace quor_cli::command_tree {

inline constexpr std::uint16_t kUnbounded = 0xFFFF;

class Command;
Command finalize(Command root);
void finalize_node(Command& c, const Command* parent);

class Arg {
 public:
  enum class Builtin : std::uint8_t { None, Help, Version };

  // An option's long name is its id with '_' turned into '-'.
  static Arg option(std::string_view id, std::string_view value_name, ValueParser parser);
  static Arg flag(std::string_view id);
  static Arg positional(std::string_view id, std::string_view value_name, ValueParser parser);

  Arg&& long_name(std::string_view name) &&;
  Arg&& short_name(char c) &&;
  Arg&& no_long() &&;  // short-only options such as -I
  Arg&& value_names(std::string_view first, std::string_view second) &&;
  Arg&& help(std::string_view text) &&;
  Arg&& required() &&;
  Arg&& repeatable() &&;
  Arg&& list(std::uint16_t min, std::uint16_t max = kUnbounded) &&;
  Arg&& default_value(std::string_view text) &&;
  Arg&& global() &&;
  Arg&& last() &&;
  Arg&& hyphen_values() &&;
  Arg&& requires_arg(std::string_view id) &&;

  const std::string& id() const { return id_; }
  const std::string& long_() const { return long_name_; }
  char short_() const { return short_name_; }
  const std::vector<std::string>& value_names() const { return value_names_; }
  const ValueParser& parser() const { return parser_; }
  const std::string& help_text() const { return help_; }
  bool is_required() const { return required_; }
  bool is_repeatable() const { return repeatable_; }
  bool is_positional() const { return positional_; }
  bool is_flag() const { return parser_.kind == ValueParser::Kind::Flag; }
  bool is_list() const { return list_; }
  std::uint16_t min_values() const { return min_; }
  std::uint16_t max_values() const { return max_; }
  const std::optional<std::string>& default_text() const { return default_; }
  bool is_global() const { return global_; }
  bool is_last() const { return last_; }
  bool takes_hyphen_values() const { return hyphen_values_; }
  const std::vector<std::string>& requirements() const { return requires_; }
  Builtin builtin() const { return builtin_; }
  std::size_t display_index() const { return display_index_; }

  // "--format <FORMAT>", "-I <DIR>", "--pretty", "<RUN_ID>", "<PATHS>...".
  std::string display() const;

 private:
  friend class Command;
  friend void finalize_node(Command& c, const Command* parent);
  std::string id_, long_name_;
  char short_name_ = 0;
  std::vector<std::string> value_names_;
  ValueParser parser_;
  std::string help_;
  bool required_ = false, repeatable_ = false, positional_ = false, list_ = false;
  bool global_ = false, last_ = false, hyphen_values_ = false;
  std::uint16_t min_ = 1, max_ = 1;
  std::optional<std::string> default_;
  std::vector<std::string> requires_;
  Builtin builtin_ = Builtin::None;
  std::size_t display_index_ = 0;  // index among the options of the declaring command
};

class Command {
 public:
  explicit Command(std::string_view name);

  Command& about(std::string_view text);
  Command& long_about(std::string_view text);
  Command& after_help(std::string_view text);
  Command& version(std::string_view text);
  // A namespace or group: a subcommand must follow, and the short help is
  // shown (as an error) when nothing at all is given at this level.
  Command& subcommand_required();
  Command& arg(Arg a);
  Command& subcommand(Command c);

  const std::string& name() const { return name_; }
  const std::vector<std::string>& path() const { return path_; }  // "quor", ..., name
  std::string path_text() const;
  const std::string& about_text() const { return about_; }
  const std::string& long_about_text() const { return long_about_; }
  const std::string& after_help_text() const { return after_help_; }
  const std::string& version_text() const { return version_; }
  bool requires_subcommand() const { return subcommand_required_; }
  bool is_help_command() const { return help_command_; }
  const std::vector<Arg>& args() const { return args_; }
  const std::vector<Command>& subcommands() const { return subcommands_; }
  const Command* find_subcommand(std::string_view name) const;
  const Arg* find_arg(std::string_view id) const;
  const Arg* find_long(std::string_view name) const;
  const Arg* find_short(char c) const;

 private:
  friend Command finalize(Command root);
  friend void finalize_node(Command& c, const Command* parent);
  std::string name_, about_, long_about_, after_help_, version_;
  bool subcommand_required_ = false, help_command_ = false;
  std::vector<Arg> args_;
  std::vector<Command> subcommands_;
  std::vector<std::string> path_;
};

// Adds the help and version flags and the help subcommands, copies global
// arguments into every descendant, fills paths and display indices, and
// checks the declaration (unique ids and names, defaults accepted by their
// parsers, requirement targets). A faulty declaration is a program fault.
Command finalize(Command root);

// A subcommand with an optional about text, and a group: a subcommand that
// requires one of its own subcommands.
inline Command leaf(std::string_view word, std::string_view about = {}) {
  Command c(word);
  if (!about.empty()) c.about(about);
  return c;
}
inline Command group(std::string_view word, std::string_view about = {}) {
  Command c = leaf(word, about);
  c.subcommand_required();
  return c;
}

}  // namespace quor_cli::command_tree
