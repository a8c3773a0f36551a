// Reading and writing the binary key-value format. Everything read is checked
// against the end of the bytes before it is used: the file may have been cut
// short by a crash or written by anything.
#include "steam/binary_vdf.h"

#include <cstring>

namespace {

// Caps how deeply maps may nest, so the recursion in nodes() cannot overflow the stack on a deeply
// nested file.
constexpr int kMaxDepth = 32;

// Value types of a fixed size other than int32: float, pointer, colour
// (4 bytes) and the two 64-bit integers; kept as they are.
size_t fixedSize(uint8_t type) {
  switch (type) {
    case 0x02:
    case 0x03:
    case 0x04:
    case 0x06:
      return 4;
    case 0x07:
    case 0x0A:
      return 8;
    default:
      return 0;
  }
}

struct Reader {
  std::string_view bytes;
  size_t pos = 0;
  std::string error;

  bool fail(const std::string& what) {
    error = what + " at byte " + std::to_string(pos);
    return false;
  }
  // Reads up to the next NUL and moves past it. A text with no NUL before the end fails without
  // moving pos.
  bool cString(std::string& out) {
    const size_t nul = bytes.find('\0', pos);
    if (nul == std::string_view::npos) return fail("a text runs past the end");
    out.assign(bytes.substr(pos, nul - pos));
    pos = nul + 1;
    return true;
  }
  // Nodes up to and including the end mark.
  bool nodes(std::vector<VdfNode>& out, int depth) {
    if (depth > kMaxDepth) return fail("nesting too deep");
    for (;;) {
      if (pos >= bytes.size()) return fail("the file ends before its end mark");
      const size_t begin = pos;
      const uint8_t type = uint8_t(bytes[pos++]);
      if (type == kVdfEnd) return true;
      VdfNode node;
      node.type = type;
      node.begin = begin;
      if (!cString(node.key)) return false;
      if (type == kVdfMap) {
        if (!nodes(node.children, depth + 1)) return false;
      } else if (type == kVdfString) {
        if (!cString(node.text)) return false;
      } else if (const size_t size = fixedSize(type)) {
        // Written as a subtraction so it cannot overflow: pos never exceeds the size here, because
        // cString stops at a found NUL.
        if (bytes.size() - pos < size) return fail("a value runs past the end");
        node.text.assign(bytes.substr(pos, size));
        if (type == kVdfInt32) {
          const auto* p = reinterpret_cast<const unsigned char*>(node.text.data());
          // Little-endian: the bytes 01 00 00 00 read as 1, and FF FF FF FF read as −1. The raw
          // bytes are also kept in text.
          node.number = int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
        }
        pos += size;
      } else {
        // Moves pos back so that the error names the byte of the unknown type.
        pos = begin;
        return fail("unknown value type " + std::to_string(type));
      }
      node.end = pos;
      out.push_back(std::move(node));
    }
  }
};

}  // namespace

// The outer list must end with its own end mark, and anything after that mark is refused. `nodes`
// is only replaced on success.
bool parseVdf(std::string_view bytes, std::vector<VdfNode>& nodes, std::string& error) {
  Reader reader{bytes, 0, {}};
  std::vector<VdfNode> read;
  if (!reader.nodes(read, 0)) {
    error = reader.error;
    return false;
  }
  if (reader.pos != bytes.size()) {
    error = "bytes after the end mark at byte " + std::to_string(reader.pos);
    return false;
  }
  nodes = std::move(read);
  return true;
}

// The writer mirrors the reader. An int32 is written from `number`, so a changed number is saved
// even if `text` still holds the old bytes, while the other fixed-size types write their raw
// `text` unchanged.
void appendVdfNode(std::string& out, const VdfNode& node) {
  out += char(node.type);
  out += node.key;
  out += '\0';
  if (node.type == kVdfMap) {
    for (const VdfNode& child : node.children) appendVdfNode(out, child);
    out += char(kVdfEnd);
  } else if (node.type == kVdfString) {
    out += node.text;
    out += '\0';
  } else if (node.type == kVdfInt32) {
    const auto n = uint32_t(node.number);
    for (int shift = 0; shift < 32; shift += 8) out += char((n >> shift) & 0xFF);
  } else {
    out += node.text;
  }
}

// The top-level list is followed by one end mark, matching what parseVdf expects.
std::string writeVdf(const std::vector<VdfNode>& nodes) {
  std::string out;
  for (const VdfNode& node : nodes) appendVdfNode(out, node);
  out += char(kVdfEnd);
  return out;
}

VdfNode vdfString(const std::string& key, const std::string& text) {
  VdfNode n;
  n.type = kVdfString;
  n.key = key;
  n.text = text;
  return n;
}

VdfNode vdfInt32(const std::string& key, int32_t number) {
  VdfNode n;
  n.type = kVdfInt32;
  n.key = key;
  n.number = number;
  return n;
}

VdfNode vdfMap(const std::string& key, std::vector<VdfNode> children) {
  VdfNode n;
  n.type = kVdfMap;
  n.key = key;
  n.children = std::move(children);
  return n;
}

// Keys match without regard to ASCII case, so "AppName" finds "appname", and the first match wins
// when there are duplicates.
const VdfNode* vdfFind(const VdfNode& map, const std::string& key) {
  for (const VdfNode& child : map.children) {
    if (child.key.size() != key.size()) continue;
    bool same = true;
    for (size_t i = 0; same && i < key.size(); i++) {
      const char a = child.key[i], b = key[i];
      same = a == b || (a >= 'A' && a <= 'Z' && a + 32 == b) || (b >= 'A' && b <= 'Z' && b + 32 == a);
    }
    if (same) return &child;
  }
  return nullptr;
}
