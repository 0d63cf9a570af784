// The s-expression reader of KiCad board files: bare atoms and quoted
// strings, nodes read recursively (at most 65 levels), line and column kept
// for messages, and hard limits on size, depth, node count and token length.
#include "base/text/text.hpp"
#include "qj/qj_io/kicad_pcb/kicad_pcb.hpp"

namespace qj_io::kicad_pcb {
namespace {

using qj_kernel::QjError;
template <class T>
using Read = std::expected<T, QjError>;

bool is_space(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  bool at_end() const { return pos_ >= text_.size(); }
  char peek() const { return text_[pos_]; }
  void advance() {
    if (at_end()) return;
    if (text_[pos_] == '\n') {
      ++line_;
      column_ = 1;
    } else {
      ++column_;
    }
    ++pos_;
  }
  void skip_space() {
    while (!at_end() && is_space(peek())) advance();
  }
  QjError error(std::string_view message) const {
    return QjError::invalid_input("line " + std::to_string(line_) + ", column " + std::to_string(column_) + ": " +
                                  std::string(message));
  }

  // After the opening quotation mark, up to and including the closing one.
  Read<std::string_view> read_quoted_string() {
    const std::size_t start = pos_;
    std::string decoded;
    bool escaped = false;
    while (true) {
      if (at_end()) return std::unexpected(error("unterminated quoted string"));
      const char c = peek();
      if (c == '"') break;
      advance();
      if (c == '\\') {
        if (at_end()) return std::unexpected(error("unterminated escape in quoted string"));
        const char e = peek();
        advance();
        escaped = true;
        switch (e) {
          case '"':
          case '\\':
            decoded += e;
            break;
          case 'n':
            decoded += '\n';
            break;
          case 'r':
            decoded += '\r';
            break;
          case 't':
            decoded += '\t';
            break;
          default:
            decoded += '\\';
            decoded += e;
            break;
        }
      } else {
        decoded += c;
      }
      if (decoded.size() > kMaxTokenBytes) return std::unexpected(error("quoted string exceeds 4096 bytes"));
    }
    const std::string_view raw = text_.substr(start, pos_ - start);
    advance();  // the closing quotation mark
    if (!quor_base::text::valid_utf8(decoded)) return std::unexpected(error("quoted string is not valid UTF-8"));
    if (!escaped) return raw;
    tree_.decoded.push_back(std::move(decoded));
    return std::string_view(tree_.decoded.back());
  }

  Read<std::string_view> read_bare_atom() {
    const std::size_t start = pos_;
    while (!at_end()) {
      const char c = peek();
      if (is_space(c) || c == '"' || c == '(' || c == ')') break;
      if (pos_ - start == kMaxTokenBytes) return std::unexpected(error("atom exceeds 4096 bytes"));
      advance();
    }
    if (pos_ == start) return std::unexpected(error("expected atom"));
    const std::string_view atom = text_.substr(start, pos_ - start);
    if (!quor_base::text::valid_utf8(atom)) return std::unexpected(error("atom is not valid UTF-8"));
    return atom;
  }

  Read<std::string_view> read_token() {
    if (!at_end() && peek() == '"') {
      advance();
      return read_quoted_string();
    }
    return read_bare_atom();
  }

  // After the node's "("; returns the node's index.
  Read<std::uint32_t> read_node(std::uint32_t depth) {
    if (depth > kMaxDepth) return std::unexpected(error("nesting exceeds 64"));
    if (++opened_ > kMaxNodes) return std::unexpected(error("node count exceeds 4000000"));
    const auto index = static_cast<std::uint32_t>(tree_.nodes.size());
    tree_.nodes.push_back(SexprTree::Node{{}, 0, 0, 0, 0, line_, column_});
    skip_space();
    if (at_end() || peek() == '(' || peek() == ')') return std::unexpected(error("expected node name after '('"));
    auto name = read_token();
    if (!name) return std::unexpected(std::move(name.error()));
    tree_.nodes[index].name = *name;
    // This node's atoms and children gather at the ends of the scratch
    // stacks and move into the shared lists when the node closes.
    const std::size_t atom_base = atom_stack_.size();
    const std::size_t child_base = child_stack_.size();
    while (true) {
      skip_space();
      if (at_end()) return std::unexpected(error("unterminated node"));
      const char c = peek();
      if (c == ')') {
        advance();
        break;
      }
      if (c == '(') {
        advance();
        auto child = read_node(depth + 1);
        if (!child) return child;
        child_stack_.push_back(*child);
        continue;
      }
      auto atom = read_token();
      if (!atom) return std::unexpected(std::move(atom.error()));
      atom_stack_.push_back(*atom);
    }
    auto& node = tree_.nodes[index];
    node.first_atom = static_cast<std::uint32_t>(tree_.atoms.size());
    node.atom_count = static_cast<std::uint32_t>(atom_stack_.size() - atom_base);
    tree_.atoms.insert(tree_.atoms.end(), atom_stack_.begin() + static_cast<std::ptrdiff_t>(atom_base),
                       atom_stack_.end());
    atom_stack_.resize(atom_base);
    node.first_child = static_cast<std::uint32_t>(tree_.children.size());
    node.child_count = static_cast<std::uint32_t>(child_stack_.size() - child_base);
    tree_.children.insert(tree_.children.end(), child_stack_.begin() + static_cast<std::ptrdiff_t>(child_base),
                          child_stack_.end());
    child_stack_.resize(child_base);
    return index;
  }

  SexprTree take() { return std::move(tree_); }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  std::uint32_t line_ = 1;
  std::uint32_t column_ = 1;
  std::uint64_t opened_ = 0;
  SexprTree tree_;
  std::vector<std::string_view> atom_stack_;
  std::vector<std::uint32_t> child_stack_;
};

}  // namespace

std::expected<SexprTree, QjError> read_kicad_sexpr(std::string_view text) {
  if (text.size() > kMaxInputBytes) return std::unexpected(QjError::invalid_input("kicad_pcb input exceeds 67108864 bytes"));
  Reader r(text);
  r.skip_space();
  if (r.at_end() || r.peek() != '(') return std::unexpected(r.error("expected top-level '('"));
  r.advance();
  auto root = r.read_node(0);
  if (!root) return std::unexpected(std::move(root.error()));
  r.skip_space();
  if (!r.at_end()) return std::unexpected(r.error("unexpected content after top-level node"));
  return r.take();
}

}  // namespace qj_io::kicad_pcb
