#pragma once

#include <map>
#include <string>
#include <string_view>

#include "settings/registry_file.h"

namespace wexo {

// Normalised key path -> value name -> value.
using RegistryTree = std::map<std::string, std::map<std::string, RegistryValue>>;

struct ParsedRegistry {
    RegistryTree tree;
    bool bDamaged = false;  // some line could not be understood
};

// The file: the line "wexo-registry 1", then lines of space-separated
// tokens: "key PATH", followed by that key's "binary NAME HEX" and
// "string NAME TEXT" lines. In names, paths and texts, "%" and every byte
// up to the space (and DEL) are written as %XX; an empty token is "-", and
// a real "-" is written "%2D". An empty binary value is "-" as well.
ParsedRegistry ParseRegistry(std::string_view text);
std::string FormatRegistry(const RegistryTree& tree);

// Splits at backslashes, drops empty parts and joins them again; "" for a
// path without parts.
std::string NormalizeKeyPath(std::string_view key);

// Adds the key and every key above it (they exist as soon as it does).
void AddKeyWithParents(RegistryTree& tree, const std::string& key);

}  // namespace wexo
