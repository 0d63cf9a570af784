#include "cli/command_tree/matches.hpp"

#include "base/err/error.hpp"

namespace quor_cli::command_tree {

namespace {

[[noreturn]] void mismatch(std::string_view id, std::string_view detail) {
  std::string msg = "Mismatch between definition and access of `";
  msg += id;
  msg += "`. ";
  msg += detail;
  quor_base::internal_fault(msg);
}

}  // namespace

const Matches::Entry* Matches::find(std::string_view id) const {
  auto it = entries_.find(id);
  return it == entries_.end() ? nullptr : &it->second;
}

std::vector<Value> Matches::take_every(std::string_view id, const TypeTag& tag) {
  const Arg* a = command_->find_arg(id);
  if (a == nullptr) mismatch(id, "The argument is not declared on '" + command_->path_text() + "'");
  if (a->parser().tag != &tag)
    mismatch(id, "Stored as " + std::string(a->parser().tag->name) + ", read as " + std::string(tag.name));
  auto it = entries_.find(id);
  if (it == entries_.end()) return {};
  std::vector<Value> out = std::move(it->second.values);
  entries_.erase(it);
  return out;
}

std::optional<Value> Matches::take_one(std::string_view id, const TypeTag& tag) {
  auto all = take_every(id, tag);
  if (all.empty()) return std::nullopt;
  return std::move(all.front());
}

std::optional<bool> Matches::take_flag(std::string_view id) {
  auto v = take_one(id, kFlag);
  if (!v) return std::nullopt;
  return std::get<bool>(v->v);
}

std::optional<std::string> Matches::take_text(std::string_view id) { return take_custom(id, kText); }
std::optional<std::string> Matches::take_path(std::string_view id) { return take_custom(id, kPath); }

std::optional<std::string> Matches::take_custom(std::string_view id, const TypeTag& tag) {
  auto v = take_one(id, tag);
  if (!v) return std::nullopt;
  return std::get<std::string>(std::move(v->v));
}

std::optional<std::uint64_t> Matches::take_unsigned(std::string_view id, const TypeTag& tag) {
  auto v = take_one(id, tag);
  if (!v) return std::nullopt;
  return std::get<std::uint64_t>(v->v);
}

std::optional<double> Matches::take_f64(std::string_view id) {
  auto v = take_one(id, kF64);
  if (!v) return std::nullopt;
  return std::get<double>(v->v);
}

std::vector<std::string> Matches::take_all_custom(std::string_view id, const TypeTag& tag) {
  std::vector<std::string> out;
  for (auto& v : take_every(id, tag)) out.push_back(std::get<std::string>(std::move(v.v)));
  return out;
}
std::vector<std::string> Matches::take_all_text(std::string_view id) { return take_all_custom(id, kText); }
std::vector<std::string> Matches::take_all_path(std::string_view id) { return take_all_custom(id, kPath); }

std::optional<Matches::Chosen> Matches::take_subcommand() {
  auto out = std::move(sub_);
  sub_.reset();
  return out;
}

Source Matches::source(std::string_view id) const {
  const Entry* e = find(id);
  return e == nullptr ? Source::Default : e->source;
}

bool Matches::contains(std::string_view id) const {
  const Entry* e = find(id);
  return e != nullptr && !e->values.empty();
}

Result<bool> need_flag(Matches& m, std::string_view id) {
  auto v = m.take_flag(id);
  if (!v) return std::unexpected(CliError::missing_required(id));
  return *v;
}
Result<std::string> need_text(Matches& m, std::string_view id) {
  auto v = m.take_text(id);
  if (!v) return std::unexpected(CliError::missing_required(id));
  return std::move(*v);
}
Result<std::string> need_path(Matches& m, std::string_view id) {
  auto v = m.take_path(id);
  if (!v) return std::unexpected(CliError::missing_required(id));
  return std::move(*v);
}
Result<std::uint64_t> need_unsigned(Matches& m, std::string_view id, const TypeTag& tag) {
  auto v = m.take_unsigned(id, tag);
  if (!v) return std::unexpected(CliError::missing_required(id));
  return *v;
}
Result<std::string> need_custom(Matches& m, std::string_view id, const TypeTag& tag) {
  auto v = m.take_custom(id, tag);
  if (!v) return std::unexpected(CliError::missing_required(id));
  return std::move(*v);
}
Result<Matches::Chosen> need_subcommand(Matches& m) {
  auto v = m.take_subcommand();
  if (!v) return std::unexpected(CliError::missing_subcommand());
  return std::move(*v);
}

}  // namespace quor_cli::command_tree
