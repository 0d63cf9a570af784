// ide init: a new local IDE project assembled in a private staging
// directory beside its final place and published by one rename that never
// replaces anything.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include "base/err/error.hpp"
#include "base/fs/fs.hpp"
#include "base/json/writer.hpp"
#include "base/unicode/unicode.hpp"
#include "cli/dispatch/ide.hpp"
#include "cli/dispatch/paths.hpp"
#include "cli/runner/launch.hpp"
#include "cli/runner/pinned_project.hpp"

namespace quor_cli::dispatch {

namespace {

constexpr std::size_t kNameMaxChars = 80;
constexpr std::size_t kSlugMaxBytes = 120;
constexpr int kStagingAttempts = 64;
std::atomic<std::uint64_t> g_staging_counter{0};

constexpr std::string_view kDefaultRoderoUrl = "http://127.0.0.1:5174";

constexpr std::string_view kTopSv =
    "`timescale 1ns/1ps\n"
    "module top (\n"
    "  input  logic clk,\n"
    "  input  logic rst_n,\n"
    "  output logic ready\n"
    ");\n"
    "  always_ff @(posedge clk or negedge rst_n) begin\n"
    "    if (!rst_n) ready <= 1'b0;\n"
    "    else ready <= 1'b1;\n"
    "  end\n"
    "endmodule\n";

constexpr std::string_view kTopTbSv =
    "`timescale 1ns/1ps\n"
    "module top_tb;\n"
    "  logic clk = 1'b0;\n"
    "  logic rst_n = 1'b0;\n"
    "  logic ready;\n"
    "\n"
    "  top dut (\n"
    "    .clk(clk),\n"
    "    .rst_n(rst_n),\n"
    "    .ready(ready)\n"
    "  );\n"
    "\n"
    "  always #5 clk = ~clk;\n"
    "\n"
    "  initial begin\n"
    "    repeat (2) @(posedge clk);\n"
    "    rst_n <= 1'b1;\n"
    "    repeat (2) @(posedge clk);\n"
    "    if (!ready) $fatal(1, \"top did not become ready\");\n"
    "    $finish;\n"
    "  end\n"
    "endmodule\n";

constexpr std::string_view kEvaluatorPy =
    "\"\"\"Read-only evaluator contract compiled by Rodero.\n"
    "\n"
    "Candidate execution and scoring run inside the RTL Engine. Custom Python\n"
    "evaluator upload is not enabled by this runtime.\n"
    "\"\"\"\n"
    "\n"
    "REQUIRED_CHECKS = (\"correctness\",)\n"
    "\n"
    "OBJECTIVES = {\n"
    "    \"area\": \"minimize\",\n"
    "    \"timing\": \"improve\",\n"
    "    \"power\": \"minimize\",\n"
    "}\n"
    "\n"
    "TARGETS = []\n";

constexpr std::string_view kExperimentHead =
    "\"\"\"Submit one Rodero experiment to the configured local runtime.\"\"\"\n"
    "\n"
    "import json\n"
    "import os\n"
    "import urllib.request\n"
    "from pathlib import Path\n"
    "\n"
    "RUN_SPEC_JSON = r'''";

std::string experiment_tail() {
  return "'''\n"
         "\n"
         "base_url = os.environ.get(\"TESV_RODERO_URL\", \"" +
         std::string(kDefaultRoderoUrl) +
         "\").rstrip(\"/\")\n"
         "run_spec_path = Path(__file__).with_name(\"run-spec.json\")\n"
         "run_spec = (\n"
         "    json.loads(run_spec_path.read_text(encoding=\"utf-8\"))\n"
         "    if run_spec_path.exists()\n"
         "    else json.loads(RUN_SPEC_JSON)\n"
         ")\n"
         "request = urllib.request.Request(\n"
         "    f\"{base_url}/api/rodero/runs\",\n"
         "    data=json.dumps(run_spec).encode(\"utf-8\"),\n"
         "    headers={\"Content-Type\": \"application/json\"},\n"
         "    method=\"POST\",\n"
         ")\n"
         "with urllib.request.urlopen(request) as response:\n"
         "    receipt = json.load(response)\n"
         "print(json.dumps(receipt, indent=2))\n";
}

constexpr std::string_view kLaunchHead =
    "#!/bin/sh\n"
    "set -eu\n"
    "\n"
    "script_dir=$(CDPATH= cd -- \"$(dirname -- \"$0\")\" && pwd)\n"
    "run_spec_file=${RODERO_RUN_SPEC_FILE:-\"$script_dir/run-spec.json\"}\n"
    "if [ -f \"$run_spec_file\" ]; then\n"
    "  run_spec_data=\"@$run_spec_file\"\n"
    "else\n"
    "  run_spec_data='";

std::string launch_tail() {
  return "'\n"
         "fi\n"
         "\n"
         "curl --fail-with-body --request POST \\\n"
         "  --header 'Content-Type: application/json' \\\n"
         "  --data-binary \"$run_spec_data\" \\\n"
         "  \"${TESV_RODERO_URL:-" +
         std::string(kDefaultRoderoUrl) + "}/api/rodero/runs\"";
}

// The run spec's members in order; the slug needs no escaping
// (letters, numbers and '-' only).
std::vector<std::pair<std::string_view, std::string>> run_spec_members(const std::string& slug) {
  return {{"label", "\"" + slug + "\""},
          {"executionTarget", "\"local\""},
          {"targets", "[]"},
          {"dutPath", "\"rtl/top.sv\""},
          {"testbenchPath", "\"tb/top_tb.sv\""},
          {"dutTop", "\"top\""},
          {"tbTop", "\"top_tb\""},
          {"schemaVersion", "\"tessavirn.rodero.runSpec.v1\""},
          {"engine", "\"native_rtl\""},
          {"runner", "\"local\""}};
}

std::string run_spec_indented(const std::string& slug) {
  std::string out = "{\n";
  auto members = run_spec_members(slug);
  for (std::size_t i = 0; i < members.size(); ++i) {
    out += "  \"" + std::string(members[i].first) + "\": " + members[i].second;
    out += i + 1 < members.size() ? ",\n" : "\n";
  }
  return out + "}";
}

std::string run_spec_compact(const std::string& slug) {
  std::string out = "{";
  auto members = run_spec_members(slug);
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (i) out += ",";
    out += "\"" + std::string(members[i].first) + "\":" + members[i].second;
  }
  return out + "}";
}

std::string os_text(int e) { return quor_base::os_error_text(e); }

std::vector<char32_t> decode(std::string_view s) {
  std::vector<char32_t> out;
  int32_t i = 0;
  auto n = static_cast<int32_t>(s.size());
  while (i < n) {
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const uint8_t*>(s.data()), i, n, c);
    out.push_back(static_cast<char32_t>(c < 0 ? 0xFFFD : c));
  }
  return out;
}

void encode(char32_t c, std::string& out) {
  uint8_t buf[4];
  int32_t len = 0;
  UBool error = false;
  U8_APPEND(buf, len, 4, static_cast<UChar32>(c), error);
  if (!error) out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(len));
}

bool ecmascript_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x2028 || c == 0x2029 || c == 0xFEFF ||
         u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

bool letter_or_number(char32_t c) {
  switch (u_charType(static_cast<UChar32>(c))) {
    case U_UPPERCASE_LETTER:
    case U_LOWERCASE_LETTER:
    case U_TITLECASE_LETTER:
    case U_MODIFIER_LETTER:
    case U_OTHER_LETTER:
    case U_DECIMAL_DIGIT_NUMBER:
    case U_LETTER_NUMBER:
    case U_OTHER_NUMBER: return true;
    default: return false;
  }
}

}  // namespace

bool is_reserved_device_name(std::string_view slug) {
  std::string lower;
  for (char ch : slug) lower += (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
  if (lower == "con" || lower == "prn" || lower == "aux" || lower == "nul") return true;
  return lower.size() == 4 && (lower.starts_with("com") || lower.starts_with("lpt")) && lower[3] >= '1' &&
         lower[3] <= '9';
}

bool json_is_bounded_string_array(const quor_json::Value& v) {
  const auto* a = v.as_array();
  if (a == nullptr || a->size() > kRunSpecTargetsMax) return false;
  for (const auto& e : *a) {
    const auto* s = e.as_string();
    if (s == nullptr || s->size() > kRunSpecTargetMaxBytes || s->find('\0') != std::string::npos) return false;
  }
  return true;
}

std::expected<std::string, std::string> ide_project_slug(std::string_view name) {
  const std::string bad_name = "IDE project name must be 1-80 characters without traversal or path separators";
  std::string nfkc;
  if (!quor_base::unicode::to_nfkc(name, nfkc)) return std::unexpected(bad_name);
  auto chars = decode(nfkc);
  std::size_t b = 0, e = chars.size();
  while (b < e && ecmascript_space(chars[b])) ++b;
  while (e > b && ecmascript_space(chars[e - 1])) --e;
  if (e == b || e - b > kNameMaxChars) return std::unexpected(bad_name);
  std::string trimmed;
  for (std::size_t i = b; i < e; ++i) {
    char32_t c = chars[i];
    auto type = u_charType(static_cast<UChar32>(c));
    if (c == '/' || c == '\\' || type == U_CONTROL_CHAR || type == U_FORMAT_CHAR) return std::unexpected(bad_name);
    encode(c, trimmed);
  }
  std::string lower;
  if (!quor_base::unicode::lower_full(trimmed, lower)) return std::unexpected(bad_name);
  std::string slug;
  bool skipped = false;
  for (char32_t c : decode(lower)) {
    if (!letter_or_number(c)) {
      skipped = true;
      continue;
    }
    if (!slug.empty() && skipped) slug += '-';
    skipped = false;
    encode(c, slug);
  }
  if (slug.empty() || slug.size() > kSlugMaxBytes || is_reserved_device_name(slug))
    return std::unexpected(std::string("IDE project name cannot be converted to a safe project slug"));
  return slug;
}

namespace {

std::expected<void, std::string> check_parent_ancestry(const std::string& parent) {
  const uid_t uid = ::geteuid();
  std::vector<std::string> chain{"/"};
  std::string walk;
  for (const auto& c : path_components(parent)) {
    if (c.kind != PathComponent::Kind::Normal) continue;
    walk += "/";
    walk += c.text;
    chain.push_back(walk);
  }
  for (std::size_t i = 0; i < chain.size(); ++i) {
    struct stat st{};
    if (::lstat(chain[i].c_str(), &st) != 0)
      return std::unexpected("IDE project parent ancestry is unavailable: " + os_text(errno));
    if (!S_ISDIR(st.st_mode)) return std::unexpected(std::string("IDE project parent ancestry must contain only real directories"));
    if (st.st_uid != 0 && st.st_uid != uid)
      return std::unexpected(std::string("IDE project parent ancestry must be owned by root or the current user"));
    if ((st.st_mode & 022) != 0) {
      bool sticky_guard = false;
      if ((st.st_mode & S_ISVTX) != 0 && i + 1 < chain.size()) {
        struct stat next{};
        sticky_guard = ::lstat(chain[i + 1].c_str(), &next) == 0 && next.st_uid == uid;
      }
      if (!sticky_guard)
        return std::unexpected(std::string("IDE project parent ancestry must not be group- or world-writable"));
    }
  }
  struct stat st{};
  if (::lstat(parent.c_str(), &st) != 0) return std::unexpected("IDE project parent is unavailable: " + os_text(errno));
  if (st.st_uid != uid || (st.st_mode & 022) != 0)
    return std::unexpected(
        std::string("IDE project parent must be owned by the current user and not group- or world-writable"));
  return {};
}

struct ScaffoldFile {
  std::string path;
  std::string contents;
  bool executable = false;
};

// Removes the staging tree unless disarmed.
class StagingGuard {
 public:
  StagingGuard(int parent_fd, std::string name) : parent_fd_(parent_fd), name_(std::move(name)) {}
  ~StagingGuard() {
    if (armed_) (void)quor_base::fs::remove_tree_at(parent_fd_, name_);
  }
  void disarm() { armed_ = false; }
  StagingGuard(const StagingGuard&) = delete;
  StagingGuard& operator=(const StagingGuard&) = delete;

 private:
  int parent_fd_;
  std::string name_;
  bool armed_ = true;
};

std::expected<void, std::string> write_project_scaffold(const std::string& staging, const std::string& slug,
                                                        const std::vector<ScaffoldFile>& files) {
  for (const std::string& dir : {std::string("rtl"), std::string("tb"), std::string("rodero"), "rodero/" + slug}) {
    if (::mkdir((staging + "/" + dir).c_str(), 0777) != 0)
      return std::unexpected("IDE project scaffold cannot create a directory: " + os_text(errno));
  }
  for (const auto& f : files) {
    std::string path = staging + "/" + f.path;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return std::unexpected("IDE project scaffold cannot create a file: " + os_text(errno));
    quor_base::fs::UniqueFd owned(fd);
    if (auto ok = quor_base::io::write_all(fd, f.contents); !ok)
      return std::unexpected("IDE project scaffold cannot write a file: " + ok.error().text());
    if (f.executable) {
      struct stat st{};
      if (::fstat(fd, &st) != 0) return std::unexpected("cannot inspect launch.sh: " + os_text(errno));
      if (::fchmod(fd, 0755) != 0) return std::unexpected("cannot make launch.sh executable: " + os_text(errno));
    }
    if (::fsync(fd) != 0) return std::unexpected("IDE project scaffold cannot sync a file: " + os_text(errno));
  }
  return {};
}

}  // namespace

std::string ProjectInitReceipt::json_text() const {
  quor_json::StringSink sink;
  {
    quor_json::Writer w(sink, quor_json::Layout::Indented);
    w.begin_object();
    w.key("schema");
    w.string("tessavirn.ide-project-init-receipt.v1");
    w.key("status");
    w.string("created");
    w.key("path");
    w.string(path);
    w.key("files");
    w.begin_array();
    for (const auto& f : files) w.string(f);
    w.end_array();
    w.end_object();
    w.flush();
  }
  return std::move(sink.out);
}

std::expected<ProjectInitReceipt, std::string> create_ide_project(std::string_view parent_text, std::string_view name) {
  using E = std::unexpected<std::string>;
  const std::string not_canonical = "IDE project parent must be a canonical absolute directory";
  if (parent_text.empty() || parent_text[0] != '/') return E(not_canonical);
  for (const auto& c : path_components(parent_text))
    if (c.kind == PathComponent::Kind::ParentDir) return E(not_canonical);
  std::string parent(parent_text);
  struct stat st{};
  if (::lstat(parent.c_str(), &st) != 0) return E("IDE project parent is unavailable: " + os_text(errno));
  if (S_ISLNK(st.st_mode)) return E(std::string("IDE project parent must not be a symbolic link"));
  if (!S_ISDIR(st.st_mode)) return E(std::string("IDE project parent must be a directory"));
  auto canonical = runner::canonicalize(parent);
  if (!canonical) return E("IDE project parent cannot be canonicalized: " + canonical.error().text);
  if (!runner::same_path_components(*canonical, parent)) return E(not_canonical);
  if (auto ok = check_parent_ancestry(*canonical); !ok) return E(ok.error());
  auto slug = ide_project_slug(name);
  if (!slug) return E(slug.error());

  std::string base = parent;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  std::string destination = (base == "/" ? base : base + "/") + *slug;
  if (::lstat(destination.c_str(), &st) == 0) return E("IDE project already exists: " + destination);
  if (errno != ENOENT) return E("IDE project destination cannot be inspected: " + os_text(errno));

  const std::string indented = run_spec_indented(*slug);
  const std::string dir = "rodero/" + *slug;
  std::vector<ScaffoldFile> files{
      {".gitignore", ".quor/\n", false},
      {"rtl/top.sv", std::string(kTopSv), false},
      {"tb/top_tb.sv", std::string(kTopTbSv), false},
      {dir + "/experiment.py", std::string(kExperimentHead) + indented + "\n" + experiment_tail(), false},
      {dir + "/run-spec.json", indented, false},
      {dir + "/evaluator.py", std::string(kEvaluatorPy), false},
      {dir + "/launch.sh", std::string(kLaunchHead) + run_spec_compact(*slug) + launch_tail(), true},
  };

  int parent_fd = ::open(canonical->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (parent_fd < 0) return E("IDE project staging directory cannot be created: " + os_text(errno));
  quor_base::fs::UniqueFd parent_owned(parent_fd);
  std::string staging_name;
  for (int attempt = 0;; ++attempt) {
    if (attempt == kStagingAttempts) return E(std::string("IDE project staging directory is unavailable"));
    staging_name = ".quor-ide-init-" + *slug + "-" + std::to_string(::getpid()) + "-" +
                   std::to_string(g_staging_counter.fetch_add(1));
    if (::mkdirat(parent_fd, staging_name.c_str(), 0700) == 0) break;
    if (errno != EEXIST) return E("IDE project staging directory cannot be created: " + os_text(errno));
  }
  StagingGuard guard(parent_fd, staging_name);
  if (auto ok = write_project_scaffold(base + "/" + staging_name, *slug, files); !ok) return E(ok.error());
  if (auto moved = quor_base::fs::rename_no_replace_at(parent_fd, staging_name, *slug); !moved) {
    if (::lstat(destination.c_str(), &st) == 0) return E("IDE project already exists: " + destination);
    return E("IDE project cannot be published: " + os_text(moved.error().os_error));
  }
  guard.disarm();
  ProjectInitReceipt receipt;
  receipt.path = destination;
  for (const auto& f : files) receipt.files.push_back(f.path);
  std::sort(receipt.files.begin(), receipt.files.end());
  return receipt;
}

}  // namespace quor_cli::dispatch
