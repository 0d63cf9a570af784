#include "cli/command_tree/render.hpp"

#include <algorithm>
#include <cctype>
#include <tuple>

namespace quor_cli::command_tree {

namespace {

constexpr std::size_t kWidth = 100;
constexpr std::size_t kNextLineMinColumn = 40;
constexpr std::string_view kNextLineIndent = "          ";

struct Entry {
  std::string label;    // text after the two-space indent
  std::size_t core;     // width that counts for the column
  std::string help;
  std::string defaults;  // "[default: D]" or empty
  std::string possible;  // "[possible values: a, b]" or empty

  std::string brackets() const {
    if (defaults.empty()) return possible;
    if (possible.empty()) return defaults;
    return defaults + " " + possible;
  }
  std::string description() const {
    std::string b = brackets();
    if (help.empty()) return b;
    if (b.empty()) return help;
    return help + " " + b;
  }
  std::size_t description_length() const { return help.size() + defaults.size() + possible.size(); }
};

std::string possible_values(const Arg& a) {
  if (a.parser().kind != ValueParser::Kind::Words) return {};
  std::string out = "[possible values: ";
  bool first = true;
  for (auto w : a.parser().words) {
    if (!first) out += ", ";
    first = false;
    out += w;
  }
  return out + "]";
}

std::string builtin_help(const Command& c, const Arg& a, bool long_help) {
  if (a.builtin() == Arg::Builtin::Version) return "Print version";
  if (c.long_about_text().empty()) return "Print help";
  return long_help ? "Print help (see a summary with '-h')" : "Print help (see more with '--help')";
}

std::string positional_label(const Arg& a) {
  const std::string& n = a.value_names().front();
  std::string out = a.is_required() ? "<" + n + ">" : "[" + n + "]";
  if (a.is_list()) out += "...";
  return out;
}

std::string positional_usage(const Arg& a) {
  if (a.is_last()) return "[-- <" + a.value_names().front() + ">" + (a.is_list() ? "...]" : "]");
  return positional_label(a);
}

std::vector<const Arg*> sorted_options(const Command& c) {
  std::vector<const Arg*> opts;
  for (const auto& a : c.args())
    if (!a.is_positional()) opts.push_back(&a);
  auto key = [](const Arg* a) {
    int group = a->builtin() == Arg::Builtin::Help ? 1 : a->builtin() == Arg::Builtin::Version ? 2 : 0;
    std::string k;
    if (a->short_() != 0) {
      k += static_cast<char>(std::tolower(static_cast<unsigned char>(a->short_())));
      k += std::isupper(static_cast<unsigned char>(a->short_())) ? '1' : '0';
    } else {
      k = a->long_();
    }
    return std::make_tuple(group, a->display_index(), k);
  };
  std::stable_sort(opts.begin(), opts.end(), [&](const Arg* x, const Arg* y) { return key(x) < key(y); });
  return opts;
}

void pad_to(std::string& line, std::size_t column) {
  if (line.size() < column) line.append(column - line.size(), ' ');
}

std::string render_section(const std::vector<Entry>& entries, bool options, bool long_layout) {
  std::size_t w = 0;
  for (const auto& e : entries) w = std::max(w, e.core);
  std::size_t column = options ? w + 8 : w + 4;
  bool next_line = long_layout;
  if (!next_line && column > kNextLineMinColumn) {
    for (const auto& e : entries)
      if (e.description_length() > kWidth - column) next_line = true;
  }
  std::string out;
  bool first = true;
  for (const auto& e : entries) {
    if (long_layout && !first) out += '\n';
    first = false;
    std::string line = "  " + e.label;
    if (long_layout) {
      out += line + "\n";
      if (!e.help.empty()) out += std::string(kNextLineIndent) + e.help + "\n";
      std::string b = e.brackets();
      if (!b.empty()) {
        if (!e.help.empty()) out += '\n';
        out += std::string(kNextLineIndent) + b + "\n";
      }
      continue;
    }
    std::string desc = e.description();
    if (next_line) {
      out += line + "\n";
      if (!desc.empty()) out += std::string(kNextLineIndent) + desc + "\n";
      continue;
    }
    if (!desc.empty()) {
      pad_to(line, column);
      line += desc;
    }
    out += line + "\n";
  }
  return out;
}

std::string option_core(const Arg& a) {
  std::string core;
  if (!a.long_().empty()) {
    core = "--" + a.long_();
  } else {
    core = "-";
    core += a.short_();
  }
  for (const auto& v : a.value_names()) core += " <" + v + ">";
  return core;
}

}  // namespace

std::string frame_error(const std::string& head, const std::vector<std::string>& tips, const std::string* usage) {
  std::string out = "error: " + head;
  if (!tips.empty()) {
    out += "\n";
    for (const auto& t : tips) out += "\n  tip: " + t;
  }
  if (usage != nullptr) out += "\n\nUsage: " + *usage;
  out += "\n\nFor more information, try '--help'.\n";
  return out;
}

std::string render_usage(const Command& c) {
  std::string out = c.path_text();
  bool optional_option = false;
  for (const auto& a : c.args())
    if (!a.is_positional() && a.builtin() == Arg::Builtin::None && !a.is_required()) optional_option = true;
  if (optional_option) out += " [OPTIONS]";
  for (const auto& a : c.args())
    if (!a.is_positional() && a.is_required()) out += " " + a.display();
  for (const auto& a : c.args())
    if (a.is_positional()) out += " " + positional_usage(a);
  if (c.requires_subcommand())
    out += " <COMMAND>";
  else if (!c.subcommands().empty())
    out += " [COMMAND]";
  return out;
}

std::string render_context_usage(const Command& c, const std::vector<const Arg*>& context) {
  std::string out = c.path_text();
  for (const auto& a : c.args())
    if (!a.is_positional() && a.is_required()) out += " " + a.display();
  std::vector<const Arg*> seen;
  for (const Arg* a : context) {
    if (a->is_positional() || a->is_required()) continue;
    if (std::find(seen.begin(), seen.end(), a) != seen.end()) continue;
    seen.push_back(a);
    out += " " + a->display();
  }
  for (const auto& a : c.args())
    if (a.is_positional()) out += " " + positional_usage(a);
  if (c.requires_subcommand()) out += " <COMMAND>";
  return out;
}

std::string render_help(const Command& c, bool long_help) {
  bool long_layout = long_help && !c.long_about_text().empty();
  std::string out;
  const std::string& about = long_layout ? c.long_about_text() : c.about_text();
  if (!about.empty()) out += about + "\n\n";
  out += "Usage: " + render_usage(c) + "\n";

  if (!c.subcommands().empty()) {
    std::vector<Entry> entries;
    for (const auto& s : c.subcommands()) entries.push_back(Entry{s.name(), s.name().size(), s.about_text(), {}, {}});
    out += "\nCommands:\n" + render_section(entries, false, false);
  }

  std::vector<Entry> positionals;
  for (const auto& a : c.args()) {
    if (!a.is_positional()) continue;
    std::string label = positional_label(a);
    Entry e{label, label.size(), a.help_text(), {}, possible_values(a)};
    if (a.default_text()) e.defaults = "[default: " + *a.default_text() + "]";
    positionals.push_back(std::move(e));
  }
  if (!positionals.empty()) out += "\nArguments:\n" + render_section(positionals, false, long_layout);

  std::vector<Entry> options;
  for (const Arg* a : sorted_options(c)) {
    std::string core = option_core(*a);
    std::string label;
    if (!a->long_().empty()) {
      if (a->short_() != 0) {
        label = "-";
        label += a->short_();
        label += ", " + core;
      } else {
        label = "    " + core;
      }
    } else {
      label = core;
    }
    Entry e{label, core.size(), a->builtin() == Arg::Builtin::None ? a->help_text() : builtin_help(c, *a, long_help), {}, possible_values(*a)};
    if (a->default_text() && !a->is_flag()) e.defaults = "[default: " + *a->default_text() + "]";
    options.push_back(std::move(e));
  }
  if (!options.empty()) out += "\nOptions:\n" + render_section(options, true, long_layout);

  if (!c.after_help_text().empty()) out += "\n" + c.after_help_text() + "\n";
  return out;
}

std::string render_version(const Command& root) {
  return root.name() + " " + root.version_text() + "\n";
}

}  // namespace quor_cli::command_tree
