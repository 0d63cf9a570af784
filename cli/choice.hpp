#pragma once
// Subcommand sets declared from one table: row I of the table names the
// word and about text of the variant's alternative I, so the declaration,
// the help order and the reader cannot drift apart.
//
// An alternative is either an empty struct (a subcommand without arguments)
// or a struct whose one member `args` is a record. The record is declared
// with its `declare_args`, or, when it is a nested subcommand set, with its
// `declare_subcommands` below a group that requires a subcommand; it is read
// back with its `from_parsed_args`. An alternative that declares or reads
// differently from its record says so with its own static `declare_args`
// or `read`.
#include <array>
#include <cstddef>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "cli/record.hpp"

namespace quor_cli {

struct ChoiceRow {
  std::string_view word;
  std::string_view about;  // empty: no about text
};

namespace choice_detail {

template <class T>
concept SubcommandSet = requires(Command& c, Matches& m) {
  { T::declare_subcommands(c) } -> std::same_as<Command&>;
};

template <class Alt>
void declare_alternative([[maybe_unused]] Command& c) {
  if constexpr (requires { Alt::declare_args(c); }) {
    Alt::declare_args(c);
  } else if constexpr (!std::is_empty_v<Alt>) {
    using Record = decltype(Alt::args);
    if constexpr (SubcommandSet<Record>) {
      c.subcommand_required();
      Record::declare_subcommands(c);
    } else {
      Record::declare_args(c);
    }
  }
}

template <class Alt>
Result<Alt> read_alternative([[maybe_unused]] Matches& m) {
  if constexpr (requires { Alt::read(m); }) {
    return Alt::read(m);
  } else if constexpr (std::is_empty_v<Alt>) {
    return Alt{};
  } else {
    using Record = decltype(Alt::args);
    QUOR_CLI_TRY(r, Record::from_parsed_args(m));
    return Alt{std::move(*r)};
  }
}

template <class V, std::size_t... I>
void declare_all(Command& c, const ChoiceRow* rows, std::index_sequence<I...>) {
  (
      [&] {
        Command sub(rows[I].word);
        if (!rows[I].about.empty()) sub.about(rows[I].about);
        declare_alternative<std::variant_alternative_t<I, V>>(sub);
        c.subcommand(std::move(sub));
      }(),
      ...);
}

template <class V, std::size_t I>
Result<V> read_at(Matches& m) {
  using Alt = std::variant_alternative_t<I, V>;
  QUOR_CLI_TRY(alt, read_alternative<Alt>(m));
  return V(std::in_place_index<I>, std::move(*alt));
}

template <class V, std::size_t... I>
Result<V> read_index(std::size_t index, Matches& m, std::index_sequence<I...>) {
  using Reader = Result<V> (*)(Matches&);
  static constexpr Reader kReaders[] = {&read_at<V, I>...};
  return kReaders[index](m);
}

}  // namespace choice_detail

// Appends one subcommand per row, in row order.
template <class V, std::size_t N>
Command& declare_choice(Command& c, const std::array<ChoiceRow, N>& rows) {
  static_assert(N == std::variant_size_v<V>, "one table row per alternative");
  choice_detail::declare_all<V>(c, rows.data(), std::make_index_sequence<N>{});
  return c;
}

// Reads the alternative whose row word equals the chosen subcommand exactly.
template <class V, std::size_t N>
Result<V> read_choice(Matches& m, const std::array<ChoiceRow, N>& rows) {
  static_assert(N == std::variant_size_v<V>, "one table row per alternative");
  QUOR_CLI_TRY(sc, command_tree::need_subcommand(m));
  for (std::size_t i = 0; i < N; ++i)
    if (rows[i].word == sc->name) return choice_detail::read_index<V>(i, *sc->matches, std::make_index_sequence<N>{});
  return std::unexpected(CliError::invalid_subcommand(sc->name));
}

// An alternative that carries `Record` under a distinct type, for the
// subcommands that share one record.
template <class Tag, class Record>
struct Carrying {
  Record args;
};

}  // namespace quor_cli
