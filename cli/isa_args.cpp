#include "cli/isa_args.hpp"

#include "cli/value_parsers.hpp"

namespace quor_cli::isa {

using command_tree::kU32;
using command_tree::need_custom;
using command_tree::need_flag;
using command_tree::need_path;
using command_tree::need_unsigned;
using command_tree::need_word;
using command_tree::path;
using command_tree::text;
using command_tree::unsigned_in;
using command_tree::words;

namespace {

constexpr auto kRows = std::to_array<ChoiceRow>({
    {"export-decoder", "Export a decoder from native CX source on stdin"},
    {"export-reference", "Export the elaborated ISA reference as HTML or Markdown"},
    {"elaborate", "Elaborate CX source read exclusively from stdin"},
    {"assemble", "Assemble one instruction against CX source read exclusively from stdin"},
    {"disassemble", "Disassemble one encoded word against CX source read exclusively from stdin"},
    {"cosimulate", "Run the bounded CX co-simulation projection with source read exclusively from stdin"},
    {"assistant", ""},
    {"run", "Compatibility path for the original allowlisted local CX operations"},
});

constexpr auto kAssistantRows = std::to_array<ChoiceRow>({
    {"verify", ""},
});

}  // namespace

Command& DecoderArgs::declare_args(Command& c) {
  return c.arg(Arg::option("language", "LANGUAGE", words<DecoderLanguage>()).required())
      .arg(Arg::flag("disassembler").help("Include a textual disassembler (C and Rust)"));
}

Result<DecoderArgs> DecoderArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(language, need_word<DecoderLanguage>(m, "language"));
  QUOR_CLI_TRY(disassembler, need_flag(m, "disassembler"));
  return DecoderArgs{*language, *disassembler};
}

Command& ReferenceArgs::declare_args(Command& c) {
  return c.arg(Arg::option("format", "FORMAT", words<ReferenceDocumentFormat>()).required())
      .arg(Arg::option("title", "TITLE", text()));
}

Result<ReferenceArgs> ReferenceArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(format, need_word<ReferenceDocumentFormat>(m, "format"));
  return ReferenceArgs{*format, m.take_text("title")};
}

Command& IsaAssembleArgs::declare_args(Command& c) {
  return c.arg(Arg::option("text", "TEXT", isa_value_parser()).required());
}

Result<IsaAssembleArgs> IsaAssembleArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(t, need_custom(m, "text", tags::kIsaValue));
  return IsaAssembleArgs{std::move(*t)};
}

Command& IsaDisassembleArgs::declare_args(Command& c) {
  return c.arg(Arg::option("bits", "BITS", isa_value_parser()).required())
      .arg(Arg::option("bit_len", "BITS", unsigned_in(32, 0, UINT32_MAX)).required());
}

Result<IsaDisassembleArgs> IsaDisassembleArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(bits, need_custom(m, "bits", tags::kIsaValue));
  QUOR_CLI_TRY(bit_len, need_unsigned(m, "bit_len", kU32));
  return IsaDisassembleArgs{std::move(*bits), static_cast<std::uint32_t>(*bit_len)};
}

Command& IsaAssistantVerifyArgs::declare_args(Command& c) {
  return LocalProjectArgs::declare_args(c)
      .arg(Arg::option("check", "CHECK", words<IsaVerifyCheck>()).required())
      .arg(Arg::option("source", "CX_FILE", path()).required());
}

Result<IsaAssistantVerifyArgs> IsaAssistantVerifyArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(project, LocalProjectArgs::from_parsed_args(m));
  QUOR_CLI_TRY(check, need_word<IsaVerifyCheck>(m, "check"));
  QUOR_CLI_TRY(source, need_path(m, "source"));
  return IsaAssistantVerifyArgs{std::move(*project), *check, std::move(*source)};
}

Command& IsaAssistantCommand::declare_subcommands(Command& c) {
  return declare_choice<decltype(choice)>(c, kAssistantRows);
}

Result<IsaAssistantCommand> IsaAssistantCommand::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(choice, read_choice<decltype(IsaAssistantCommand::choice)>(m, kAssistantRows));
  return IsaAssistantCommand{std::move(*choice)};
}

Command& IsaCommand::declare_subcommands(Command& c) { return declare_choice<decltype(choice)>(c, kRows); }

Result<IsaCommand> IsaCommand::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(choice, read_choice<decltype(IsaCommand::choice)>(m, kRows));
  return IsaCommand{std::move(*choice)};
}

}  // namespace quor_cli::isa
