#pragma once
// The one error type of the command line: parser errors, value errors,
// reader errors, and the help and version displays.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace quor_cli::command_tree {

class Command;

enum class ErrorKind : std::uint8_t {
  HelpRequest,     // stdout, exit 0
  VersionRequest,  // stdout, exit 0
  HelpOnEmpty,     // a namespace given nothing: its help, as an error
  InvalidValue,
  ValueValidation,
  NotUtf8,
  UnexpectedArgument,
  InvalidSubcommand,
  MissingSubcommand,
  MissingRequiredArgument,
  ArgumentConflict,  // also an argument used twice
  ValueCount,
  ExtraValue,
};

class CliError {
 public:
  // A message error, held raw ("error: " + message, no final LF) until it is
  // framed with a command.
  static CliError raw(ErrorKind kind, std::string message);
  static CliError missing_required(std::string_view id);
  static CliError missing_subcommand();
  static CliError invalid_subcommand(std::string_view name);
  // A finished text, exactly as it is written.
  static CliError rendered(ErrorKind kind, std::string text);

  // Frames a raw error: message, empty line, the command's usage, empty
  // line, the help hint. An already rendered error is returned unchanged.
  CliError with_usage_of(const Command& c) &&;

  ErrorKind kind() const noexcept { return kind_; }
  bool is_display() const noexcept { return kind_ == ErrorKind::HelpRequest || kind_ == ErrorKind::VersionRequest; }
  const std::string& text() const noexcept { return text_; }

 private:
  CliError(ErrorKind k, std::string t, bool raw) : kind_(k), text_(std::move(t)), raw_(raw) {}
  ErrorKind kind_;
  std::string text_;
  std::string message_;
  bool raw_ = false;
};

template <class T>
using Result = std::expected<T, CliError>;

}  // namespace quor_cli::command_tree
