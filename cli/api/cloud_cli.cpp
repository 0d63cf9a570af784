#include "cli/api/cloud_cli.hpp"

#include <cmath>
#include <cstdlib>

#include "base/io/io.hpp"
#include "base/text/text.hpp"

namespace quor_cli::api {

namespace {

constexpr std::string_view kLogout =
    "No stored credential was removed; this release reads QUOR_TOKEN and QUOR_ORG_ID from the process environment.\n";
constexpr std::string_view kLogin =
    "AUTH_FLOW_UNAVAILABLE: native PKCE/keychain login is not enabled for this release. Use `quor auth status` to "
    "inspect environment configuration.\n";
constexpr std::string_view kWhoami =
    "IDENTITY_NOT_VERIFIED: this release cannot verify an identity or organization membership. Use `quor auth "
    "status` for configuration state only.\n";
constexpr std::string_view kClassDenied = "Denied (CLASS_NOT_ALLOWED): class is not callable by an external customer.\n";
constexpr std::string_view kUploadRefused =
    "Source upload is disabled by default. Re-run with --allow-source-upload only after reviewing the destination and "
    "input.\n";
constexpr std::string_view kOriginPolicy = "QUOR_API_BASE does not satisfy the CLI origin policy.";
constexpr std::string_view kPlaceholder = "status-placeholder";

constexpr std::string_view kHelpHead =
    "quor — Tessavirn external customer CLI\n"
    "\n"
    "Usage: quor <command> [--option value]\n"
    "\n"
    "Meta:\n"
    "  help                 Show this help\n"
    "  commands             Print the machine-readable registry (JSON)\n"
    "  auth status          Show unverified environment credential state\n"
    "  login | whoami       Fail closed until native authentication is enabled\n"
    "  logout               Report environment-backed credential state\n"
    "  version              Print version\n"
    "  mcp serve            Run the local stdio MCP server\n"
    "  release install | uninstall   Manage an independently verified signed release as root\n"
    "\n"
    "Cloud actions (derived from customer-tools.v1.json):\n";
constexpr std::string_view kHelpTail =
    "\n"
    "Offline Job client preflight (no credentials, CAS, or network):\n"
    "  job validate         Client-preflight one CPU RTL job/source file without submitting\n"
    "\n"
    "Cloud Job transport (requires enabled server routes):\n"
    "  job submit | job status | job wait | job result | job artifacts | job cancel\n"
    "  analyze run          Alias for the supported Cloud CPU RTL analyze submission\n"
    "\n"
    "Native local engine commands (fixed packaged runners):\n"
    "  rtl compile | schematic | analysis | synth | map | simulate | artifact\n"
    "  evolve capabilities | analyze | run | cx-search | measured-ppa | artifact\n"
    "  physical capabilities | typed bounded commands | artifact\n"
    "  qj typed commands | eda inspect/sdc-bind/artifact | reports parse/artifact\n"
    "  tcl | zodu | trace | verification | labs | isa\n"
    "  isa export-decoder | export-reference\n"
    "  xls capabilities | check | eval | optimize | codegen | run | artifact | upstream\n"
    "  compute capabilities | rtl-capabilities | rtl-simulate | rtl-evolve | rtl-verify\n"
    "Compatibility/scaffold routes: rtl synthesize | physical run | qj analyze | isa run\n"
    "\n"
    "Native local IDE commands:\n"
    "  ide init | ide open\n"
    "  ide workspace capabilities | health | files | read | write | edit | settings | git\n"
    "Workspace service commands (explicit endpoint required): ide service evolve | synthesis | analysis\n";

constexpr std::string_view kGlobalFlags[] = {"h", "help", "json", "version", "allow-source-upload"};
constexpr std::string_view kExemptOptions[] = {"h", "help", "json", "allow-source-upload"};

// Standard output failures are ignored on this command line, except where
// a caller says otherwise.
bool write_text(int fd, std::string_view text) { return quor_base::io::write_all(fd, text).has_value(); }

bool is_command_word(std::string_view w) { return w.size() < 2 || !w.starts_with("--"); }

bool one_of(std::string_view w, std::span<const std::string_view> set) {
  for (auto s : set)
    if (s == w) return true;
  return false;
}

std::string join(std::span<const std::string> words, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) out.append(sep);
    out.append(words[i]);
  }
  return out;
}

std::string indented(const quor_json::Value& v) {
  quor_json::StringSink sink;
  {
    quor_json::Writer w(sink, quor_json::Layout::Indented);
    quor_json::write(w, v);
  }
  return std::move(sink.out);
}

// A decimal floating-point text: sign, digits with an optional fraction
// (or a fraction alone), an optional exponent.
bool is_decimal_float(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t int_digits = 0, frac_digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++int_digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++frac_digits;
  }
  if (int_digits + frac_digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exp_digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++exp_digits;
    if (exp_digits == 0) return false;
  }
  return i == s.size();
}

std::optional<std::int64_t> parse_i64(std::string_view s) {
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i == s.size()) return std::nullopt;
  // Accumulate negatively so that the i64 minimum fits.
  std::int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    int d = s[i] - '0';
    if (v < (INT64_MIN + d) / 10) return std::nullopt;
    v = v * 10 - d;
  }
  if (!negative) {
    if (v == INT64_MIN) return std::nullopt;
    v = -v;
  }
  return v;
}

std::optional<double> number_as_double(const quor_json::Value& v) {
  const quor_json::Number* n = v.as_number();
  if (n == nullptr) return std::nullopt;
  switch (n->kind) {
    case quor_json::Number::Kind::U64: return static_cast<double>(n->u);
    case quor_json::Number::Kind::I64: return static_cast<double>(n->i);
    case quor_json::Number::Kind::F64: return n->f;
  }
  return std::nullopt;
}

std::expected<quor_json::Value, std::string> convert_one(std::string_view name, const quor_json::Value& property,
                                                         const std::string& text) {
  const std::string prefix = "Invalid value for --" + std::string(name) + ": ";
  const std::string* type = property["type"].as_string();
  std::string_view kind = type != nullptr ? std::string_view(*type) : std::string_view("string");
  quor_json::Value value;
  if (kind == "number") {
    double x = is_decimal_float(text) ? std::strtod(text.c_str(), nullptr) : NAN;
    if (!std::isfinite(x)) return std::unexpected(prefix + "expected number.");
    value = quor_json::Value::f64(x);
  } else if (kind == "integer") {
    auto i = parse_i64(text);
    if (!i) return std::unexpected(prefix + "expected integer.");
    value = quor_json::Value::i64(*i);
  } else if (kind == "boolean") {
    if (text == "true" || text == "1") {
      value = quor_json::Value(true);
    } else if (text == "false" || text == "0") {
      value = quor_json::Value(false);
    } else {
      return std::unexpected(prefix + "expected boolean.");
    }
  } else {
    value = quor_json::Value(text);
  }

  if (const auto* options = property["enum"].as_array()) {
    bool found = false;
    std::string listed;
    for (const auto& o : *options) {
      found = found || o == value;
      if (const std::string* s = o.as_string()) {
        if (!listed.empty()) listed += ", ";
        listed += *s;
      }
    }
    if (!found) return std::unexpected(prefix + "expected one of " + listed + ".");
  }
  if (auto x = number_as_double(value)) {
    auto lo = number_as_double(property["minimum"]);
    auto hi = number_as_double(property["maximum"]);
    if ((lo && *lo > *x) || (hi && *hi < *x)) return std::unexpected(prefix + "outside allowed range.");
  }
  if (const std::string* s = value.as_string()) {
    const quor_json::Number* max = property["maxLength"].as_number();
    if (max != nullptr && max->kind == quor_json::Number::Kind::U64 && max->u < s->size())
      return std::unexpected(prefix + "exceeds size limit.");
  }
  return value;
}

int print_auth_status(int out_fd, int err_fd) {
  std::string text = indented(auth_status_document()) + "\n";
  if (!write_text(out_fd, text)) {
    write_text(err_fd, "Unable to write auth status.\n");
    return 1;
  }
  return 0;
}

int print_registry(const ToolRegistry& registry, int out_fd) {
  std::vector<quor_json::Value> entries;
  entries.reserve(registry.tools().size());
  for (const auto& t : registry.tools()) {
    quor_json::Value e = quor_json::Value::object();
    e.insert("class", quor_json::Value(tool_class_word(t.tool_class)));
    e.insert("description", quor_json::Value(t.description));
    e.insert("executes", quor_json::Value(t.api.executes));
    e.insert("inputSchema", t.input_schema);
    e.insert("name", quor_json::Value(t.name));
    entries.push_back(std::move(e));
  }
  quor_json::StringSink sink;
  {
    quor_json::Writer w(sink, quor_json::Layout::Indented);
    json_pretty_write_array(w, entries);
  }
  write_text(out_fd, sink.out + "\n");
  return 0;
}

}  // namespace

std::expected<std::vector<std::string>, std::size_t> collect_utf8_arguments(std::span<const quor_base::Bytes> args) {
  std::vector<std::string> out;
  out.reserve(args.size());
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (!quor_base::text::valid_utf8(args[i])) return std::unexpected(i);
    out.push_back(args[i]);
  }
  return out;
}

ProductArguments parse_product_arguments(std::span<const std::string> words) {
  ProductArguments p;
  bool collecting = true;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (is_command_word(w)) {
      if (collecting) p.words.push_back(w);
      continue;
    }
    std::string_view name = std::string_view(w).substr(2);
    std::string value;
    if (auto eq = name.find('='); eq != std::string_view::npos) {
      value = std::string(name.substr(eq + 1));
      name = name.substr(0, eq);
    } else if (one_of(name, kGlobalFlags)) {
      value = "true";
    } else {
      if (i + 1 < words.size() && is_command_word(words[i + 1])) {
        value = words[++i];
      } else {
        value = "true";
      }
      collecting = false;
    }
    p.options[std::string(name)] = std::move(value);
  }
  return p;
}

bool is_truthy_flag(const ProductArguments& args, std::string_view name) {
  auto it = args.options.find(std::string(name));
  if (it == args.options.end()) return false;
  return it->second == "true" || it->second == "yes" || it->second == "1";
}

std::expected<void, std::string> check_unknown_options(const ProductArguments& args, const CommandEntry& tool) {
  const quor_json::Value& properties = tool.input_schema["properties"];
  if (properties.as_object() == nullptr) return std::unexpected("Invalid input schema for " + tool.name + ".");
  std::vector<std::string> unknown;  // the options map is ordered by name
  for (const auto& [name, value] : args.options) {
    if (one_of(name, kExemptOptions)) continue;
    if (properties.find(name) == nullptr) unknown.push_back(name);
  }
  if (unknown.empty()) return {};
  return std::unexpected("Unknown option(s): " + join(unknown, ", "));
}

std::expected<quor_json::Value, std::string> convert_options_to_arguments(const ProductArguments& args,
                                                                          const CommandEntry& tool) {
  const auto* properties = tool.input_schema["properties"].as_object();
  if (properties == nullptr) return std::unexpected("Invalid input schema for " + tool.name + ".");
  quor_json::Value arguments = quor_json::Value::object();
  for (const auto& [name, property] : *properties) {
    auto it = args.options.find(name);
    if (it == args.options.end()) continue;
    auto value = convert_one(name, property, it->second);
    if (!value) return std::unexpected(std::move(value).error());
    arguments.append_member(name, std::move(*value));
  }
  return arguments;
}

std::vector<std::string> missing_required_options(const CommandEntry& tool, const quor_json::Value& arguments) {
  std::vector<std::string> missing;
  const auto* required = tool.input_schema["required"].as_array();
  if (required == nullptr) return missing;
  for (const auto& r : *required) {
    const std::string* name = r.as_string();
    if (name == nullptr) continue;
    const quor_json::Value* v = arguments.find(*name);
    const std::string* s = v != nullptr ? v->as_string() : nullptr;
    if (v == nullptr || (s != nullptr && s->empty())) missing.push_back(*name);
  }
  return missing;
}

std::string product_help_text(const ToolRegistry& registry) {
  std::string out(kHelpHead);
  for (const auto& t : registry.tools()) {
    std::string path = join(t.cli, " ");
    out += "  " + path;
    std::size_t width = 0;
    for (std::size_t i = 0; i < path.size(); ++i)
      if ((static_cast<unsigned char>(path[i]) & 0xC0) != 0x80) ++width;
    if (width < 20) out.append(20 - width, ' ');
    out += " " + t.description;
    if (!t.api.executes) out += "  [plan-only]";
    out += "\n";
  }
  out += kHelpTail;
  return out;
}

quor_json::Value auth_status_document() {
  auto token = trimmed_variable("QUOR_TOKEN");
  auto org = trimmed_variable("QUOR_ORG_ID");
  auto origin = trimmed_variable("QUOR_API_BASE");
  bool byo = env_switch_on("QUOR_BYO");

  ApiConfig probe;
  probe.api_base = origin ? *origin : std::string(kDefaultApiOrigin);
  probe.token = token ? *token : std::string(kPlaceholder);
  probe.org_id = org ? *org : std::string(kPlaceholder);
  probe.byo = byo;
  auto client = ApiClient::make(probe, kApiTimeout);

  quor_json::Value d = quor_json::Value::object();
  d.insert("apiOrigin", client ? quor_json::Value(client->origin()) : quor_json::Value(nullptr));
  d.insert("authenticated", quor_json::Value(nullptr));
  d.insert("configurationError", client ? quor_json::Value(nullptr) : quor_json::Value(kOriginPolicy));
  d.insert("credentialSource", quor_json::Value("process_environment"));
  d.insert("credentialState",
           quor_json::Value(token && org ? "configured" : (token || org) ? "partial" : "missing"));
  d.insert("identity", quor_json::Value(nullptr));
  d.insert("nativePkce", quor_json::Value("unavailable"));
  d.insert("orgIdHint", org ? quor_json::Value(*org) : quor_json::Value(nullptr));
  d.insert("principalKind", quor_json::Value(byo ? "byo" : "first_party"));
  d.insert("serverVerification", quor_json::Value("not_performed"));
  d.insert("tokenPresent", quor_json::Value(token.has_value()));
  return d;
}

void json_pretty_write_array(quor_json::Writer& writer, std::span<const quor_json::Value> values) {
  writer.begin_array();
  for (const auto& v : values) quor_json::write(writer, v);
  writer.end_array();
}

int run_product_cli(std::span<const std::string> words, int out_fd, int err_fd) {
  if (words.size() == 2 && words[0] == "auth" && words[1] == "status") return print_auth_status(out_fd, err_fd);
  auto registry = tool_manifest();
  if (!registry) {
    write_text(err_fd, "Registry error: " + registry.error().display() + "\n");
    return 1;
  }
  return dispatch_product_command(words, **registry, out_fd, err_fd);
}

int dispatch_product_command(std::span<const std::string> words, const ToolRegistry& registry, int out_fd,
                             int err_fd) {
  ProductArguments args = parse_product_arguments(words);
  if (is_truthy_flag(args, "version")) {
    write_text(out_fd, kProductVersionLine);
    return 0;
  }
  if (args.words.empty() || is_truthy_flag(args, "help") || is_truthy_flag(args, "h")) {
    write_text(out_fd, product_help_text(registry));
    return 0;
  }
  const std::string& first = args.words[0];
  if (first == "help") {
    write_text(out_fd, product_help_text(registry));
    return 0;
  }
  if (first == "commands") return print_registry(registry, out_fd);
  if (first == "version") {
    write_text(out_fd, kProductVersionLine);
    return 0;
  }
  if (first == "logout") {
    write_text(out_fd, kLogout);
    return 0;
  }
  if (first == "login") {
    write_text(err_fd, kLogin);
    return 4;
  }
  if (first == "whoami") {
    write_text(err_fd, kWhoami);
    return 4;
  }

  const CommandEntry* tool = registry.find_longest_cli_prefix(args.words);
  if (tool == nullptr) {
    write_text(err_fd, "Unknown command: " + join(args.words, " ") + ". Try `quor help`.\n");
    return 2;
  }
  if (args.words.size() > tool->cli.size()) {
    std::span<const std::string> surplus(args.words.begin() + static_cast<std::ptrdiff_t>(tool->cli.size()), args.words.end());
    write_text(err_fd, "Unexpected argument(s): " + join(surplus, " ") + "\n");
    return 2;
  }
  if (tool->tool_class != ToolClass::Action) {
    write_text(err_fd, kClassDenied);
    return 3;
  }
  if (auto known = check_unknown_options(args, *tool); !known) {
    write_text(err_fd, known.error() + "\n");
    return 2;
  }
  auto arguments = convert_options_to_arguments(args, *tool);
  if (!arguments) {
    write_text(err_fd, arguments.error() + "\n");
    return 2;
  }
  arguments->sort_members();
  auto missing = missing_required_options(*tool, *arguments);
  if (!missing.empty()) {
    write_text(err_fd, "Missing required option(s): " + join(missing, ", ") + "\n");
    return 2;
  }
  if (!tool->api.executes) {
    write_text(err_fd, "Note: `" + join(tool->cli, " ") +
                           "` is plan-only until the engine runtime is enabled; the server returns a structured "
                           "dispatch plan, not a real run.\n");
  }
  if (tool->api.source_upload && !is_truthy_flag(args, "allow-source-upload")) {
    write_text(err_fd, kUploadRefused);
    return 4;
  }
  // Credentials are read only once every local check has passed.
  auto config = ApiConfig::from_env();
  if (!config) {
    write_text(err_fd, "Config error: " + config.error().text() + "\n");
    return 1;
  }
  auto client = ApiClient::make(*config, kApiTimeout);
  if (!client) {
    write_text(err_fd, "Config error: " + client.error().display() + "\n");
    return 1;
  }
  auto answer = static_cast<const ToolExecutor&>(*client).call_tool(*tool, *arguments);
  if (!answer) {
    write_text(err_fd, answer.error().display() + "\n");
    return 1;
  }
  // The answer is the one output that must arrive: a failed write is a
  // failed command.
  if (auto written = quor_base::io::write_all(out_fd, indented(*answer) + "\n"); !written) {
    write_text(err_fd, "Error: " + written.error().text() + "\n");
    return 1;
  }
  return 0;
}

}  // namespace quor_cli::api
