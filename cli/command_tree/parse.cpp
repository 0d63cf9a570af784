#include "cli/command_tree/parse.hpp"

#include <algorithm>
#include <optional>
#include <set>

#include "cli/command_tree/render.hpp"

namespace quor_cli::command_tree {

namespace {

std::string possible_line(const Arg& a) {
  std::string out = "\n  [possible values: ";
  bool first = true;
  for (auto w : a.parser().words) {
    if (!first) out += ", ";
    first = false;
    out += w;
  }
  return out + "]";
}

std::string quoted_list(const std::vector<std::string_view>& items) {
  std::string out;
  for (auto s : items) {
    if (!out.empty()) out += ", ";
    out += "'" + std::string(s) + "'";
  }
  return out;
}

CliError unrecognized_subcommand(const Command& c, std::string_view word) {
  std::vector<std::string_view> names;
  for (const auto& s : c.subcommands()) names.push_back(s.name());
  auto sim = similar(word, names);
  std::vector<std::string> tips;
  if (sim.size() == 1) tips.push_back("a similar subcommand exists: '" + std::string(sim.front()) + "'");
  if (sim.size() > 1) tips.push_back("some similar subcommands exist: " + quoted_list(sim));
  std::string usage = render_usage(c);
  return CliError::rendered(ErrorKind::InvalidSubcommand,
                            frame_error("unrecognized subcommand '" + std::string(word) + "'", tips, &usage));
}

class LevelParser {
 public:
  LevelParser(const Command& c, Matches& m, std::span<const std::string> words, std::size_t start)
      : cmd_(c), m_(m), words_(words), i_(start) {
    for (const auto& a : c.args()) {
      if (!a.is_positional()) continue;
      if (a.is_last())
        last_ = &a;
      else
        slots_.push_back(&a);
    }
  }

  Result<void> run() {
    while (i_ < words_.size()) {
      const std::string& w = words_[i_++];
      if (pending_ != nullptr && pending_->takes_hyphen_values()) {
        if (auto r = store_pending(w); !r) return r;
        continue;
      }
      if (positional_only_) {
        if (auto r = add_positional(w, true); !r) return r;
        continue;
      }
      const Command* sub = cmd_.find_subcommand(w);
      if (sub != nullptr && !list_collecting()) {
        if (pending_ != nullptr) return pending_missing();
        if (sub->is_help_command()) return help_subcommand();
        auto child = std::make_unique<Matches>(*sub);
        LevelParser cp(*sub, *child, words_, i_);
        if (auto r = cp.run(); !r) return r;
        m_.set_subcommand(sub->name(), std::move(child));
        i_ = words_.size();
        break;
      }
      if (w == "--") {
        if (pending_ != nullptr) return pending_missing();
        positional_only_ = true;
        any_given_ = true;
        continue;
      }
      if (w.size() > 2 && w[0] == '-' && w[1] == '-') {
        std::string_view body = std::string_view(w).substr(2);
        std::optional<std::string_view> attached;
        if (auto eq = body.find('='); eq != std::string_view::npos) {
          attached = body.substr(eq + 1);
          body = body.substr(0, eq);
        }
        const Arg* a = cmd_.find_long(body);
        if (auto r = option_word(w, a, attached, true); !r) return r;
        continue;
      }
      if (w.size() > 1 && w[0] == '-') {
        std::string_view rest = std::string_view(w).substr(2);
        std::optional<std::string_view> attached;
        if (!rest.empty()) attached = rest.front() == '=' ? rest.substr(1) : rest;
        const Arg* a = cmd_.find_short(w[1]);
        if (auto r = option_word(w, a, attached, false); !r) return r;
        continue;
      }
      if (pending_ != nullptr) {
        if (auto r = store_pending(w); !r) return r;
        continue;
      }
      any_given_ = true;
      if (auto r = add_positional(w, false); !r) return r;
    }
    return finish();
  }

 private:
  Result<void> option_word(const std::string& w, const Arg* a, std::optional<std::string_view> attached, bool is_long) {
    if (a == nullptr) {
      if (pending_ == nullptr && hyphen_slot()) {
        any_given_ = true;
        return add_positional(w, false);
      }
      return std::unexpected(unknown_argument(w, is_long));
    }
    if (pending_ != nullptr) return pending_missing();
    any_given_ = true;
    if (a->builtin() == Arg::Builtin::Help)
      return std::unexpected(CliError::rendered(ErrorKind::HelpRequest, render_help(cmd_, is_long)));
    if (a->builtin() == Arg::Builtin::Version)
      return std::unexpected(CliError::rendered(ErrorKind::VersionRequest, render_version(cmd_)));
    return begin_option(*a, attached);
  }

  Result<void> begin_option(const Arg& a, std::optional<std::string_view> attached) {
    auto& e = m_.entry(a.id());
    if (e.occurrences > 0 && !a.is_repeatable()) {
      std::string usage = render_usage(cmd_);
      return std::unexpected(CliError::rendered(
          ErrorKind::ArgumentConflict,
          frame_error("the argument '" + a.display() + "' cannot be used multiple times", {}, &usage)));
    }
    ++e.occurrences;
    e.source = Source::CommandLine;
    note_given(a);
    if (a.is_flag()) {
      if (attached) {
        std::string usage = render_usage(cmd_);
        return std::unexpected(CliError::rendered(
            ErrorKind::ExtraValue, frame_error("unexpected value '" + std::string(*attached) + "' for '" +
                                                   a.display() + "' found; no more were expected",
                                               {}, &usage)));
      }
      e.values.push_back(Value{a.parser().tag, true});
      return {};
    }
    pending_ = &a;
    pending_count_ = 0;
    if (attached) return store_pending(std::string(*attached));
    return {};
  }

  Result<void> store_pending(const std::string& w) {
    const Arg& a = *pending_;
    if (auto r = store(a, w); !r) return r;
    if (++pending_count_ >= a.value_names().size()) pending_ = nullptr;
    return {};
  }

  Result<void> store(const Arg& a, const std::string& raw) {
    auto v = run_parser(a.parser(), raw);
    if (!v) return std::unexpected(value_error(a, v.error(), raw));
    auto& e = m_.entry(a.id());
    e.source = Source::CommandLine;
    e.values.push_back(std::move(*v));
    return {};
  }

  CliError value_error(const Arg& a, const ValueRejection& r, const std::string& raw) {
    switch (r.kind) {
      case ValueRejection::Kind::NotUtf8: {
        std::string usage = render_usage(cmd_);
        return CliError::rendered(ErrorKind::NotUtf8,
                                  frame_error("invalid UTF-8 was detected in one or more arguments", {}, &usage));
      }
      case ValueRejection::Kind::Empty:
        return empty_value(a);
      case ValueRejection::Kind::InvalidWord: {
        std::vector<std::string_view> words(a.parser().words.begin(), a.parser().words.end());
        auto sim = similar(raw, words);
        std::vector<std::string> tips;
        if (!sim.empty()) tips.push_back("a similar value exists: '" + std::string(sim.back()) + "'");
        return CliError::rendered(
            ErrorKind::InvalidValue,
            frame_error("invalid value '" + raw + "' for '" + a.display() + "'" + possible_line(a), tips, nullptr));
      }
      case ValueRejection::Kind::Reason:
        return CliError::rendered(ErrorKind::ValueValidation,
                                  frame_error("invalid value '" + raw + "' for '" + a.display() + "': " + r.reason, {},
                                              nullptr));
    }
    return empty_value(a);
  }

  CliError empty_value(const Arg& a) {
    std::string head = "a value is required for '" + a.display() + "' but none was supplied";
    if (a.parser().kind == ValueParser::Kind::Words) head += possible_line(a);
    return CliError::rendered(ErrorKind::InvalidValue, frame_error(head, {}, nullptr));
  }

  Result<void> pending_missing() {
    const Arg& a = *pending_;
    if (pending_count_ == 0) return std::unexpected(empty_value(a));
    std::string usage = render_usage(cmd_);
    std::string head = std::to_string(a.value_names().size()) + " values required for '" + a.display() + "' but " +
                       std::to_string(pending_count_) + (pending_count_ > 1 ? " were provided" : " was provided");
    return std::unexpected(CliError::rendered(ErrorKind::ValueCount, frame_error(head, {}, &usage)));
  }

  CliError unknown_argument(const std::string& w, bool is_long) {
    std::vector<std::string> tips;
    const Arg* suggested = nullptr;
    if (is_long) {
      std::string_view name = std::string_view(w).substr(2);
      name = name.substr(0, name.find('='));
      std::vector<std::string_view> longs;
      for (const auto& a : cmd_.args())
        if (!a.is_positional() && !a.long_().empty()) longs.push_back(a.long_());
      auto sim = similar(name, longs);
      if (!sim.empty()) {
        suggested = cmd_.find_long(sim.back());
        tips.push_back("a similar argument exists: '--" + std::string(sim.back()) + "'");
      }
    }
    if (suggested == nullptr && (!slots_.empty() || last_ != nullptr))
      tips.push_back("to pass '" + w + "' as a value, use '-- " + w + "'");
    std::string usage;
    std::vector<const Arg*> context = given_;
    if (suggested != nullptr) context.push_back(suggested);
    if (is_long && !context.empty())
      usage = render_context_usage(cmd_, context);
    else
      usage = render_usage(cmd_);
    return CliError::rendered(ErrorKind::UnexpectedArgument,
                              frame_error("unexpected argument '" + w + "' found", tips, &usage));
  }

  CliError plain_unexpected(const std::string& w, std::vector<std::string> tips = {}) {
    std::string usage = render_usage(cmd_);
    return CliError::rendered(ErrorKind::UnexpectedArgument,
                              frame_error("unexpected argument '" + w + "' found", tips, &usage));
  }

  std::size_t count_of(const Arg& a) const {
    const auto* e = m_.find(a.id());
    return e == nullptr ? 0 : e->values.size();
  }

  bool slot_full(const Arg& a) const {
    std::size_t n = count_of(a);
    return a.is_list() ? n >= a.max_values() : n >= 1;
  }

  // The slot the next positional word goes to, or null.
  const Arg* current_slot() const {
    for (const Arg* s : slots_)
      if (!slot_full(*s)) return s;
    return nullptr;
  }

  bool list_collecting() const {
    const Arg* s = current_slot();
    return s != nullptr && s->is_list() && count_of(*s) > 0;
  }

  bool hyphen_slot() const {
    if (positional_only_) return false;
    const Arg* s = current_slot();
    return s != nullptr && s->takes_hyphen_values();
  }

  Result<void> add_positional(const std::string& w, bool after_separator) {
    const Arg* s = current_slot();
    if (s == nullptr && !slots_.empty() && slots_.back()->is_list() && !(after_separator && last_ != nullptr)) {
      const Arg& full = *slots_.back();
      std::string usage = render_usage(cmd_);
      return std::unexpected(CliError::rendered(
          ErrorKind::ExtraValue,
          frame_error("unexpected value '" + w + "' for '" + full.display() + "' found; no more were expected", {},
                      &usage)));
    }
    if (s == nullptr && last_ != nullptr) {
      if (!after_separator) return std::unexpected(plain_unexpected(w));
      s = last_;
    }
    if (s == nullptr) {
      if (after_separator && cmd_.find_subcommand(w) != nullptr)
        return std::unexpected(
            plain_unexpected("--", {"subcommand '" + w + "' exists; to use it, remove the '--' before it"}));
      if (!after_separator && (!cmd_.subcommands().empty() || cmd_.requires_subcommand())) return std::unexpected(unrecognized_subcommand(cmd_, w));
      return std::unexpected(plain_unexpected(w));
    }
    auto& e = m_.entry(s->id());
    ++e.occurrences;
    note_given(*s);
    return store(*s, w);
  }

  Result<void> help_subcommand() {
    const Command* target = &cmd_;
    while (i_ < words_.size()) {
      const std::string& w = words_[i_++];
      const Command* s = target->find_subcommand(w);
      if (s == nullptr) return std::unexpected(unrecognized_subcommand(*target, w));
      target = s;
    }
    return std::unexpected(CliError::rendered(ErrorKind::HelpRequest, render_help(*target, true)));
  }

  void note_given(const Arg& a) {
    if (std::find(given_.begin(), given_.end(), &a) == given_.end()) given_.push_back(&a);
  }

  Result<void> finish() {
    if (pending_ != nullptr) return pending_missing();
    for (const auto& a : cmd_.args()) {
      if (a.builtin() != Arg::Builtin::None || count_of(a) > 0) continue;
      if (a.default_text()) {
        auto v = run_parser(a.parser(), *a.default_text());
        if (v) {
          auto& e = m_.entry(a.id());
          e.values.push_back(std::move(*v));
          e.source = Source::Default;
        }
      } else if (a.is_flag()) {
        auto& e = m_.entry(a.id());
        e.values.push_back(Value{a.parser().tag, false});
        e.source = Source::Default;
      }
    }
    if (cmd_.requires_subcommand() && m_.subcommand_matches() == nullptr) {
      if (!any_given_) return std::unexpected(CliError::rendered(ErrorKind::HelpOnEmpty, render_help(cmd_, false)));
      std::string head = "'" + cmd_.path_text() + "' requires a subcommand but one was not provided\n  [subcommands: ";
      bool first = true;
      for (const auto& s : cmd_.subcommands()) {
        if (!first) head += ", ";
        first = false;
        head += s.name();
      }
      head += "]";
      std::string usage = render_usage(cmd_);
      return std::unexpected(CliError::rendered(ErrorKind::MissingSubcommand, frame_error(head, {}, &usage)));
    }
    std::set<std::string> missing_ids;
    for (const auto& a : cmd_.args()) {
      std::size_t need = a.is_list() ? std::max<std::size_t>(1, a.min_values()) : 1;
      if (a.is_required() && count_of(a) < need) missing_ids.insert(a.id());
      if (m_.source(a.id()) == Source::CommandLine && count_of(a) > 0)
        for (const auto& r : a.requirements())
          if (count_of(*cmd_.find_arg(r)) == 0) missing_ids.insert(r);
    }
    if (!missing_ids.empty()) {
      std::string head = "the following required arguments were not provided:";
      std::vector<const Arg*> context = given_;
      for (const auto& a : cmd_.args()) {
        if (!missing_ids.contains(a.id())) continue;
        head += "\n  " + a.display();
        context.push_back(&a);
      }
      std::string usage = render_context_usage(cmd_, context);
      return std::unexpected(CliError::rendered(ErrorKind::MissingRequiredArgument, frame_error(head, {}, &usage)));
    }
    return {};
  }

  const Command& cmd_;
  Matches& m_;
  std::span<const std::string> words_;
  std::size_t i_;
  bool positional_only_ = false, any_given_ = false;
  const Arg* pending_ = nullptr;
  std::size_t pending_count_ = 0;
  std::vector<const Arg*> slots_;
  const Arg* last_ = nullptr;
  std::vector<const Arg*> given_;
};

// Global values reach every level on the chosen path that declares them:
// an explicit value beats a default, and the deepest explicit value wins.
void propagate_globals(Matches& root) {
  std::vector<Matches*> chain;
  for (Matches* m = &root; m != nullptr; m = m->subcommand_matches()) chain.push_back(m);
  std::set<std::string> ids;
  for (Matches* m : chain)
    for (const auto& a : m->command().args())
      if (a.is_global()) ids.insert(a.id());
  for (const auto& id : ids) {
    const Matches::Entry* winner = nullptr;
    for (Matches* m : chain) {
      const auto* e = m->find(id);
      if (e != nullptr && e->source == Source::CommandLine && !e->values.empty()) winner = e;
    }
    if (winner == nullptr) continue;
    Matches::Entry copy = *winner;
    for (Matches* m : chain) {
      if (m->command().find_arg(id) == nullptr) continue;
      auto& e = m->entry(id);
      if (&e == winner) continue;
      e = copy;
    }
  }
}

}  // namespace

Result<Matches> parse(const Command& root, std::span<const std::string> argv) {
  Matches m(root);
  std::span<const std::string> words = argv.empty() ? argv : argv.subspan(1);
  LevelParser p(root, m, words, 0);
  if (auto r = p.run(); !r) return std::unexpected(std::move(r).error());
  propagate_globals(m);
  return m;
}

}  // namespace quor_cli::command_tree
