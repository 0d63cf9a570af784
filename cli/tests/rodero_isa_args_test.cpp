// The rodero and isa namespaces.
#include "cli/tests/tree_cases.hpp"

namespace {

using namespace tree_cases;
using namespace quor_cli;
using isa::IsaCommand;
using rodero::RoderoCommand;

TEST(RoderoTree, AnalyzeReadsModuleSourcesTopAndTarget) {
  auto plain = parse({"rodero", "analyze", "rtl/alu.sv", "--top", "alu"});
  ASSERT_TRUE(plain.has_value()) << plain.error().text();
  const auto& a = pick<RoderoCommand, RoderoCommand::Analyze>(*plain).args;
  EXPECT_FALSE(a.project.project.has_value());
  EXPECT_EQ(a.module, "rtl/alu.sv");
  EXPECT_TRUE(a.sources.empty());
  EXPECT_EQ(a.top, "alu");
  EXPECT_EQ(a.target, TargetProfileChoice::GenericAsic);
  EXPECT_FALSE(a.mapped_register_timing || a.trace);
  EXPECT_FALSE(a.cell_decomposition || a.pretty);

  auto full = parse({"rodero", "analyze", "--source", "a.sv", "m.sv", "--source", "b.sv", "--top", "_core", "--target",
                     "xc7-fpga", "--mapped-register-timing", "t.json", "--trace", "w.quortrace", "--cell-decomposition",
                     "--pretty", "--project", "p"});
  ASSERT_TRUE(full.has_value()) << full.error().text();
  const auto& f = pick<RoderoCommand, RoderoCommand::Analyze>(*full).args;
  EXPECT_EQ(f.sources, (std::vector<std::string>{"a.sv", "b.sv"}));
  EXPECT_EQ(f.module, "m.sv");
  EXPECT_EQ(f.target, TargetProfileChoice::Xc7Fpga);
  EXPECT_EQ(f.mapped_register_timing, "t.json");
  EXPECT_EQ(f.trace, "w.quortrace");
  EXPECT_TRUE(f.cell_decomposition && f.pretty);

  // Without the module first, the word after a --source value is the module.
  auto module_last = parse({"rodero", "analyze", "--top", "t", "--source", "a.sv", "b.sv"});
  ASSERT_TRUE(module_last.has_value());
  EXPECT_EQ((pick<RoderoCommand, RoderoCommand::Analyze>(*module_last).args.module), "b.sv");

  for (std::string top : {std::string("core_2"), std::string(128, 'a')}) {
    SCOPED_TRACE(top);
    EXPECT_TRUE(parse({"rodero", "analyze", "m.sv", "--top", top}).has_value());
  }

  const std::string reason = "top must be a 1 to 128 byte SystemVerilog identifier";
  std::initializer_list<Refusal> refusals = {
      {{"rodero", "analyze", "m.sv", "--top", "t", "--source", "a.sv", "b.sv"},
       ErrorKind::UnexpectedArgument,
       "error: unexpected argument 'b.sv' found"},
      {{"rodero", "analyze", "--top", "alu"},
       ErrorKind::MissingRequiredArgument,
       kMissing + "\n  <SAVED_RTL>\n\nUsage: quor rodero analyze --top <TOP> <SAVED_RTL>" + kHint,
       true},
      {{"rodero", "analyze", "m.sv", "--top", "t", "--target", "kv260-fpga"},
       ErrorKind::InvalidValue,
       "error: invalid value 'kv260-fpga' for '--target <TARGET>'\n"
       "  [possible values: generic-asic, sky130-asic, xc7-fpga]\n\n  tip: a similar value exists: 'xc7-fpga'" +
           kHint,
       true},
      {{"rodero", "analyze", "m.sv", "--top", "t", "--target", "Generic-ASIC"},
       ErrorKind::InvalidValue,
       "error: invalid value 'Generic-ASIC' for '--target <TARGET>'"},
      {{"rodero", "analyze", "m.sv", "--top", "2core"},
       ErrorKind::ValueValidation,
       "error: invalid value '2core' for '--top <TOP>': " + reason},
      {{"rodero", "analyze", "m.sv", "--top", "my-core"},
       ErrorKind::ValueValidation,
       "error: invalid value 'my-core' for '--top <TOP>': " + reason},
      {{"rodero", "analyze", "m.sv", "--top", ""},
       ErrorKind::ValueValidation,
       "error: invalid value '' for '--top <TOP>': " + reason},
      {{"rodero", "analyze", "m.sv", "--top", std::string(129, 'a')},
       ErrorKind::ValueValidation,
       "error: invalid value '" + std::string(129, 'a') + "' for '--top <TOP>': " + reason},
      // The shared identifier parser refuses "$" as the first character.
      {{"rodero", "analyze", "m.sv", "--top", "$unit_top"},
       ErrorKind::ValueValidation,
       "error: invalid value '$unit_top' for '--top <TOP>': " + reason},
      {{"rodero", "analyze", "", "--top", "t"},
       ErrorKind::InvalidValue,
       "error: a value is required for '<SAVED_RTL>' but none was supplied"},
      {{"rodero", "analyze", "m.sv", "--top", "t", "--trace", ""},
       ErrorKind::InvalidValue,
       "error: a value is required for '--trace <PROJECT_RELATIVE_QUORTRACE>' but none was supplied"},
      {{"rodero", "analyze", "m.sv", "--top", "t", "--pretty", "--pretty"},
       ErrorKind::ArgumentConflict,
       "error: the argument '--pretty' cannot be used multiple times"},
      {{"rodero", "analyze", "m.sv", "--top", "t", "--request", "r"},
       ErrorKind::UnexpectedArgument,
       "error: unexpected argument '--request' found"},
  };
  expect_refusals(refusals);
}

TEST(RoderoTree, RunCxSearchMeasuredPpaAndArtifact) {
  expect_help_on_empty({{"rodero", "measured-ppa"}, {"rodero", "artifact"}});
  auto run = parse({"rodero", "run", "--request", "-"});
  ASSERT_TRUE(run.has_value());
  EXPECT_EQ((pick<RoderoCommand, RoderoCommand::Run>(*run).args.request), "-");
  auto cx = parse({"rodero", "cx-search", "--request", "req.json"});
  ASSERT_TRUE(cx.has_value());
  EXPECT_EQ((pick<RoderoCommand, RoderoCommand::CxSearch>(*cx).args.request), "req.json");
  auto empty = parse({"rodero", "run", "--request", ""});
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ((pick<RoderoCommand, RoderoCommand::Run>(*empty).args.request), "");

  auto admit = parse({"--json", "rodero", "measured-ppa", "admit"});
  ASSERT_TRUE(admit.has_value());
  EXPECT_TRUE(admit->json);
  EXPECT_NO_THROW(std::get<rodero::RoderoMeasuredPpaCommand::Admit>(
      pick<RoderoCommand, RoderoCommand::MeasuredPpa>(*admit).args.choice));
  EXPECT_EQ(words_of({"rodero", "measured-ppa"}),
            (std::vector<std::string>{"capabilities", "readiness", "admit", "preflight"}));
  auto list = parse({"rodero", "artifact", "list", "--project", "w"});
  ASSERT_TRUE(list.has_value());
  EXPECT_EQ(std::get<LocalArtifactCommand::List>(pick<RoderoCommand, RoderoCommand::Artifact>(*list).args.choice)
                .project.project,
            "w");

  expect_refusals({
      {{"rodero", "run"},
       ErrorKind::MissingRequiredArgument,
       kMissing + "\n  --request <PATH_OR_DASH>\n\nUsage: quor rodero run --request <PATH_OR_DASH>" + kHint,
       true},
      {{"rodero", "measured-ppa", "admit", "--project", "p"},
       ErrorKind::UnexpectedArgument,
       "error: unexpected argument '--project' found"},
      {{"rodero", "measured-ppa", "submit"}, ErrorKind::InvalidSubcommand, "error: unrecognized subcommand 'submit'"},
  });
}

TEST(IsaTree, ExportAssembleDisassembleAssistantAndRun) {
  expect_help_on_empty({{"isa"}, {"isa", "assistant"}});
  const auto words = words_of({"isa"});
  EXPECT_EQ(words, (std::vector<std::string>{"export-decoder", "export-reference", "elaborate", "assemble",
                                             "disassemble", "cosimulate", "assistant", "run"}));

  auto decoder = parse({"isa", "export-decoder", "--language", "rust", "--disassembler"});
  ASSERT_TRUE(decoder.has_value());
  const auto& d = pick<IsaCommand, IsaCommand::ExportDecoder>(*decoder).args;
  EXPECT_EQ(d.language, DecoderLanguage::Rust);
  EXPECT_TRUE(d.disassembler);
  EXPECT_TRUE(parse({"isa", "export-decoder", "--language", "sv", "--disassembler"}).has_value());

  auto reference = parse({"isa", "export-reference", "--format", "md"});
  ASSERT_TRUE(reference.has_value());
  EXPECT_EQ((pick<IsaCommand, IsaCommand::ExportReference>(*reference).args.format), ReferenceDocumentFormat::Md);
  EXPECT_FALSE((pick<IsaCommand, IsaCommand::ExportReference>(*reference).args.title.has_value()));
  auto titled = parse({"isa", "export-reference", "--format", "html", "--title", ""});
  ASSERT_TRUE(titled.has_value());
  EXPECT_EQ((pick<IsaCommand, IsaCommand::ExportReference>(*titled).args.title), "");

  auto assemble = parse({"isa", "assemble", "--text", " addi x1, x0, 1 "});
  ASSERT_TRUE(assemble.has_value());
  EXPECT_EQ((pick<IsaCommand, IsaCommand::Assemble>(*assemble).args.text), " addi x1, x0, 1 ");

  auto disassemble = parse({"isa", "disassemble", "--bits", "0x13", "--bit-len", "32"});
  ASSERT_TRUE(disassemble.has_value());
  EXPECT_EQ((pick<IsaCommand, IsaCommand::Disassemble>(*disassemble).args.bits), "0x13");
  EXPECT_EQ((pick<IsaCommand, IsaCommand::Disassemble>(*disassemble).args.bit_len), 32u);
  for (const char* len : {"0", "4294967295"}) {
    SCOPED_TRACE(len);
    EXPECT_TRUE(parse({"isa", "disassemble", "--bits", "1", "--bit-len", len}).has_value());
  }

  auto verify = parse({"isa", "assistant", "verify", "--check", "decode-determinism", "--source", "isa.cx"});
  ASSERT_TRUE(verify.has_value());
  const auto& v =
      std::get<isa::IsaAssistantCommand::Verify>(pick<IsaCommand, IsaCommand::Assistant>(*verify).args.choice).args;
  EXPECT_FALSE(v.project.project.has_value());
  EXPECT_EQ(v.check, IsaVerifyCheck::DecodeDeterminism);
  EXPECT_EQ(v.source, "isa.cx");

  auto run = parse({"isa", "run", "--runner", "local", "--", "asm", "--text", "x"});
  ASSERT_TRUE(run.has_value());
  EXPECT_EQ((pick<IsaCommand, IsaCommand::Run>(*run).args.engine_args),
            (std::vector<std::string>{"asm", "--text", "x"}));
  EXPECT_TRUE(parse({"isa", "elaborate"}).has_value());
  EXPECT_TRUE(parse({"isa", "cosimulate"}).has_value());

  const std::string blank = "ISA value must not be empty";
  expect_refusals({
      {{"isa", "export-decoder", "--language", "C"},
       ErrorKind::InvalidValue,
       "error: invalid value 'C' for '--language <LANGUAGE>'\n  [possible values: c, rust, chisel, sv]" + kHint,
       true},
      {{"isa", "export-decoder", "--language", "verilog"},
       ErrorKind::InvalidValue,
       "error: invalid value 'verilog' for '--language <LANGUAGE>'"},
      {{"isa", "export-reference", "--format", "markdown"},
       ErrorKind::InvalidValue,
       "error: invalid value 'markdown' for '--format <FORMAT>'"},
      {{"isa", "export-reference", "--format", "HTML"},
       ErrorKind::InvalidValue,
       "error: invalid value 'HTML' for '--format <FORMAT>'"},
      {{"isa", "assemble", "--text", "   "},
       ErrorKind::ValueValidation,
       "error: invalid value '   ' for '--text <TEXT>': " + blank},
      {{"isa", "assemble", "--text", "\t"},
       ErrorKind::ValueValidation,
       "error: invalid value '\t' for '--text <TEXT>': " + blank},
      {{"isa", "disassemble", "--bits", "", "--bit-len", "1"},
       ErrorKind::ValueValidation,
       "error: invalid value '' for '--bits <BITS>': " + blank},
      {{"isa", "disassemble", "--bits", "1", "--bit-len", "4294967296"},
       ErrorKind::ValueValidation,
       "error: invalid value '4294967296' for '--bit-len <BITS>': 4294967296 is not in 0..=4294967295"},
      {{"isa", "disassemble", "--bits", "1", "--bit-len", "32.0"},
       ErrorKind::ValueValidation,
       "error: invalid value '32.0' for '--bit-len <BITS>': invalid digit found in string"},
      {{"isa", "disassemble", "--bits", "1", "--bit-len", "thirty-two"},
       ErrorKind::ValueValidation,
       "error: invalid value 'thirty-two' for '--bit-len <BITS>': invalid digit found in string"},
      {{"isa", "assistant", "verify", "--check", "determinism", "--source", "a.cx"},
       ErrorKind::InvalidValue,
       "error: invalid value 'determinism' for '--check <CHECK>'"},
      {{"isa", "assistant", "verify", "--check", "elaboration", "--source", ""},
       ErrorKind::InvalidValue,
       "error: a value is required for '--source <CX_FILE>' but none was supplied"},
      {{"isa", "elaborate", "--source", "a.cx"},
       ErrorKind::UnexpectedArgument,
       "error: unexpected argument '--source' found"},
      {{"isa", "export-decoder", "--language", "c", "--title", "t"},
       ErrorKind::UnexpectedArgument,
       "error: unexpected argument '--title' found"},
  });
}

}  // namespace
