#pragma once
// The product command line of quor: every word list that is not for the
// command tree or the MCP server. It runs the manifest's cloud actions as
// `quor <words> --option value`, and answers help, version, the registry
// listing and the environment's credential status.
#include <cstddef>
#include <expected>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "base/json/json.hpp"
#include "cli/api/cloud.hpp"
#include "cli/api/registry.hpp"

namespace quor_cli::api {

inline constexpr std::string_view kProductVersionLine = "quor 0.1.9\n";

// The arguments after the program name as texts, or the position of the
// first one that is not valid UTF-8.
std::expected<std::vector<std::string>, std::size_t> collect_utf8_arguments(std::span<const quor_base::Bytes> args);

struct ProductArguments {
  std::vector<std::string> words;
  std::map<std::string, std::string> options;  // the last value given wins
};

// One pass: words that do not begin with "--" are command words until the
// first option that takes the next word as its value; later ones are
// dropped.
ProductArguments parse_product_arguments(std::span<const std::string> words);
// The option's value is exactly "true", "yes" or "1".
bool is_truthy_flag(const ProductArguments& args, std::string_view name);
// The messages are the usage errors, written as they are.
std::expected<void, std::string> check_unknown_options(const ProductArguments& args, const CommandEntry& tool);
std::expected<quor_json::Value, std::string> convert_options_to_arguments(const ProductArguments& args,
                                                                          const CommandEntry& tool);
std::vector<std::string> missing_required_options(const CommandEntry& tool, const quor_json::Value& arguments);

// The help text, final newline included.
std::string product_help_text(const ToolRegistry& registry);
// The credential status document, read from the environment without
// failing and without contacting any server.
quor_json::Value auth_status_document();
// A list as one indented JSON array (two spaces per level).
void json_pretty_write_array(quor_json::Writer& writer, std::span<const quor_json::Value> values);

// Returns the exit status: 0 success, 1 registry, configuration, API or
// output failure, 2 usage, 3 a class customers may not call, 4 refused.
int run_product_cli(std::span<const std::string> words, int out_fd, int err_fd);
int dispatch_product_command(std::span<const std::string> words, const ToolRegistry& registry, int out_fd, int err_fd);

}  // namespace quor_cli::api
