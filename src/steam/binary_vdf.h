// Steam's binary key-value format, as its shortcuts.vdf uses it: a tree of
// typed, named nodes. Each node read remembers where its bytes were, so a
// file can be written back with the nodes nobody changed copied exactly.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum VdfType : uint8_t {
  kVdfMap = 0x00,
  kVdfString = 0x01,
  kVdfInt32 = 0x02,
  kVdfEnd = 0x08,
};

struct VdfNode {
  uint8_t type = kVdfString;
  std::string key;
  std::string text;               // a string's text (no NUL); another fixed-size value's raw bytes
  int32_t number = 0;             // an int32's value
  std::vector<VdfNode> children;  // a map's nodes, in file order
  size_t begin = 0, end = 0;      // where the node lay in the bytes read (type byte to its end)
};

// The nodes of `bytes` up to the closing end mark, which must be the last
// byte. Besides maps, strings and int32s, the other fixed-size value types
// are kept as raw bytes. False with `error` on anything else: an unknown
// type, a cut-off string or value, nesting deeper than any real file's, or
// bytes after the end.
bool parseVdf(std::string_view bytes, std::vector<VdfNode>& nodes, std::string& error);

// One node written out, and a whole list followed by the end mark.
void appendVdfNode(std::string& out, const VdfNode& node);
std::string writeVdf(const std::vector<VdfNode>& nodes);

// Builders for the common node types.
VdfNode vdfString(const std::string& key, const std::string& text);
VdfNode vdfInt32(const std::string& key, int32_t number);
VdfNode vdfMap(const std::string& key, std::vector<VdfNode> children = {});
// The child named `key` (ASCII case ignored, as Steam reads keys), or null.
const VdfNode* vdfFind(const VdfNode& map, const std::string& key);
