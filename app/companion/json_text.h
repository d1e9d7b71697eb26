#pragma once

// JSON text for people: indented, but an object or list that holds only plain values stays on
// one line, so a parameter reads as {"name": "vAir", "float": 1.5, "bits": "3FC00000"}.

#include <nlohmann/json.hpp>
#include <string>

using Json = nlohmann::ordered_json;

// The document's text with a final line break. Bytes that are not UTF-8 are replaced.
std::string JsonText(const Json& document);
