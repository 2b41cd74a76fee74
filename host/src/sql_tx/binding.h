// JSON parameters of a statement, turned into the values bound to its placeholders.
#pragma once

#include <vector>

#include "main/command.h"
#include "sqlite/connection.h"
#include "sqlite/result.h"

namespace pemra {

// The transaction commands' binding: null -> NULL, every number -> REAL, string -> TEXT,
// array of bytes -> BLOB, true/false/object -> their compact JSON text (object keys sorted).
// Nothing is ever bound as INTEGER. Fails on the first array element that is not a byte.
sqlite::Result<std::vector<sqlite::SqlValue>> bind_json_params(Json values);

// An array of integers 0..255 as bytes, or "blob param element is not a byte (0..=255): " and the
// first element that is not one, as compact JSON.
sqlite::Result<sqlite::Blob> blob_from_json(const Json& array);

// Compact JSON text of `value` with every object's keys in ascending byte order.
std::string sorted_compact_json(const Json& value);

}  // namespace pemra
