#include "cli/command_tree/command.hpp"

#include <set>

#include "base/err/error.hpp"

namespace quor_cli::command_tree {

namespace {

constexpr std::string_view kHelpCommandAbout = "Print this message or the help of the given subcommand(s)";

[[noreturn]] void declaration_fault(const Command& c, std::string_view what) {
  std::string msg = "command tree declaration fault in '";
  msg += c.path_text().empty() ? c.name() : c.path_text();
  msg += "': ";
  msg += what;
  quor_base::internal_fault(msg);
}

}  // namespace

Arg Arg::option(std::string_view id, std::string_view value_name, ValueParser parser) {
  Arg a;
  a.id_ = std::string(id);
  a.long_name_ = a.id_;
  for (char& ch : a.long_name_)
    if (ch == '_') ch = '-';
  a.value_names_.emplace_back(value_name);
  a.parser_ = parser;
  return a;
}

Arg Arg::flag(std::string_view id) {
  Arg a = option(id, "", flag_parser());
  a.value_names_.clear();
  return a;
}

Arg Arg::positional(std::string_view id, std::string_view value_name, ValueParser parser) {
  Arg a;
  a.id_ = std::string(id);
  a.value_names_.emplace_back(value_name);
  a.parser_ = parser;
  a.positional_ = true;
  return a;
}

Arg&& Arg::long_name(std::string_view name) && {
  long_name_ = std::string(name);
  return std::move(*this);
}
Arg&& Arg::short_name(char c) && {
  short_name_ = c;
  return std::move(*this);
}
Arg&& Arg::no_long() && {
  long_name_.clear();
  return std::move(*this);
}
Arg&& Arg::value_names(std::string_view first, std::string_view second) && {
  value_names_ = {std::string(first), std::string(second)};
  return std::move(*this);
}
Arg&& Arg::help(std::string_view text) && {
  help_ = std::string(text);
  return std::move(*this);
}
Arg&& Arg::required() && {
  required_ = true;
  return std::move(*this);
}
Arg&& Arg::repeatable() && {
  repeatable_ = true;
  return std::move(*this);
}
Arg&& Arg::list(std::uint16_t min, std::uint16_t max) && {
  list_ = true;
  min_ = min;
  max_ = max;
  return std::move(*this);
}
Arg&& Arg::default_value(std::string_view text) && {
  default_ = std::string(text);
  return std::move(*this);
}
Arg&& Arg::global() && {
  global_ = true;
  return std::move(*this);
}
Arg&& Arg::last() && {
  last_ = true;
  return std::move(*this);
}
Arg&& Arg::hyphen_values() && {
  hyphen_values_ = true;
  return std::move(*this);
}
Arg&& Arg::requires_arg(std::string_view id) && {
  requires_.emplace_back(id);
  return std::move(*this);
}

std::string Arg::display() const {
  std::string out;
  if (positional_) {
    out = "<" + value_names_.front() + ">";
    if (list_) out += "...";
    return out;
  }
  if (!long_name_.empty()) {
    out = "--" + long_name_;
  } else {
    out = "-";
    out += short_name_;
  }
  for (const auto& v : value_names_) out += " <" + v + ">";
  return out;
}

Command::Command(std::string_view name) : name_(name) {}

Command& Command::about(std::string_view text) {
  about_ = std::string(text);
  return *this;
}
Command& Command::long_about(std::string_view text) {
  long_about_ = std::string(text);
  return *this;
}
Command& Command::after_help(std::string_view text) {
  after_help_ = std::string(text);
  return *this;
}
Command& Command::version(std::string_view text) {
  version_ = std::string(text);
  return *this;
}
Command& Command::subcommand_required() {
  subcommand_required_ = true;
  return *this;
}
Command& Command::arg(Arg a) {
  args_.push_back(std::move(a));
  return *this;
}
Command& Command::subcommand(Command c) {
  subcommands_.push_back(std::move(c));
  return *this;
}

std::string Command::path_text() const {
  std::string out;
  for (const auto& p : path_) {
    if (!out.empty()) out += ' ';
    out += p;
  }
  return out;
}

const Command* Command::find_subcommand(std::string_view name) const {
  for (const auto& c : subcommands_)
    if (c.name_ == name) return &c;
  return nullptr;
}
const Arg* Command::find_arg(std::string_view id) const {
  for (const auto& a : args_)
    if (a.id_ == id) return &a;
  return nullptr;
}
const Arg* Command::find_long(std::string_view name) const {
  for (const auto& a : args_)
    if (!a.positional_ && !a.long_name_.empty() && a.long_name_ == name) return &a;
  return nullptr;
}
const Arg* Command::find_short(char c) const {
  for (const auto& a : args_)
    if (!a.positional_ && a.short_name_ != 0 && a.short_name_ == c) return &a;
  return nullptr;
}

void finalize_node(Command& c, const Command* parent) {
  c.path_ = parent ? parent->path_ : std::vector<std::string>{};
  c.path_.push_back(c.name_);

  // Display indices count the options this command declares itself.
  std::size_t index = 0;
  for (auto& a : c.args_)
    if (!a.positional_) a.display_index_ = index++;

  if (parent) {
    for (const auto& pa : parent->args_)
      if (pa.global_ && c.find_arg(pa.id_) == nullptr) c.args_.push_back(pa);
  }
  if (!c.help_command_) {
    Arg h = Arg::flag("help").short_name('h');
    h.builtin_ = Arg::Builtin::Help;
    c.args_.push_back(std::move(h));
    if (!c.version_.empty()) {
      Arg v = Arg::flag("version").short_name('V');
      v.builtin_ = Arg::Builtin::Version;
      c.args_.push_back(std::move(v));
    }
  }
  if (!c.subcommands_.empty() && !c.help_command_) {
    Command help("help");
    help.about(kHelpCommandAbout);
    help.help_command_ = true;
    help.args_.push_back(Arg::positional("command", "COMMAND", text()).list(0));
    c.subcommands_.push_back(std::move(help));
  }

  std::set<std::string> ids, longs, subs;
  std::set<char> shorts;
  bool saw_list = false;
  for (const auto& a : c.args_) {
    if (!ids.insert(a.id_).second) declaration_fault(c, "repeated argument id '" + a.id_ + "'");
    if (!a.positional_ && !a.long_name_.empty() && !longs.insert(a.long_name_).second)
      declaration_fault(c, "repeated long name '" + a.long_name_ + "'");
    if (a.short_name_ != 0 && !shorts.insert(a.short_name_).second)
      declaration_fault(c, std::string("repeated short name '") + a.short_name_ + "'");
    if (!a.positional_ && a.long_name_.empty() && a.short_name_ == 0)
      declaration_fault(c, "option '" + a.id_ + "' has no name");
    if (a.positional_ && !a.last_) {
      if (saw_list) declaration_fault(c, "positional '" + a.id_ + "' follows a list");
      saw_list = a.list_;
    }
    if (a.default_) {
      auto v = run_parser(a.parser_, *a.default_);
      if (!v) declaration_fault(c, "default of '" + a.id_ + "' is refused by its parser");
    }
    for (const auto& r : a.requires_)
      if (c.find_arg(r) == nullptr) declaration_fault(c, "'" + a.id_ + "' requires unknown '" + r + "'");
  }
  for (const auto& s : c.subcommands_)
    if (!subs.insert(s.name_).second) declaration_fault(c, "repeated subcommand '" + s.name_ + "'");

  for (auto& s : c.subcommands_) finalize_node(s, &c);
}

Command finalize(Command root) {
  finalize_node(root, nullptr);
  return root;
}

}  // namespace quor_cli::command_tree
