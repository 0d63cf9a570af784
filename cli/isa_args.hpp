#pragma once
// The isa namespace: decoder and reference export, elaboration, assembly
// and disassembly against CX source read from standard input, the bounded
// co-simulation projection, one assistant check and a compatibility path.
#include <cstdint>

#include "cli/choice.hpp"
#include "cli/engine_args.hpp"
#include "cli/value_words.hpp"

namespace quor_cli::isa {

struct DecoderArgs {
  DecoderLanguage language = DecoderLanguage::C;
  bool disassembler = false;
  static Command& declare_args(Command& c);
  static Result<DecoderArgs> from_parsed_args(Matches& m);
};

struct ReferenceArgs {
  ReferenceDocumentFormat format = ReferenceDocumentFormat::Html;
  std::optional<std::string> title;
  static Command& declare_args(Command& c);
  static Result<ReferenceArgs> from_parsed_args(Matches& m);
};

struct IsaAssembleArgs {
  std::string text;  // non-blank, untrimmed
  static Command& declare_args(Command& c);
  static Result<IsaAssembleArgs> from_parsed_args(Matches& m);
};

struct IsaDisassembleArgs {
  std::string bits;  // non-blank, as written
  std::uint32_t bit_len = 0;
  static Command& declare_args(Command& c);
  static Result<IsaDisassembleArgs> from_parsed_args(Matches& m);
};

struct IsaAssistantVerifyArgs {
  LocalProjectArgs project;
  IsaVerifyCheck check = IsaVerifyCheck::Elaboration;
  std::string source;  // path
  static Command& declare_args(Command& c);
  static Result<IsaAssistantVerifyArgs> from_parsed_args(Matches& m);
};

struct IsaAssistantCommand {
  struct Verify {
    IsaAssistantVerifyArgs args;
  };
  std::variant<Verify> choice;
  static Command& declare_subcommands(Command& c);
  static Result<IsaAssistantCommand> from_parsed_args(Matches& m);
};

struct IsaCommand {
  struct ExportDecoder {
    DecoderArgs args;
  };
  struct ExportReference {
    ReferenceArgs args;
  };
  struct Elaborate {};
  struct Assemble {
    IsaAssembleArgs args;
  };
  struct Disassemble {
    IsaDisassembleArgs args;
  };
  struct Cosimulate {};
  struct Assistant {
    IsaAssistantCommand args;
  };
  struct Run {
    ExecutionArgs args;
  };
  std::variant<ExportDecoder, ExportReference, Elaborate, Assemble, Disassemble, Cosimulate, Assistant, Run> choice;
  static Command& declare_subcommands(Command& c);
  static Result<IsaCommand> from_parsed_args(Matches& m);
};

}  // namespace quor_cli::isa
