// A byte sink for the format writers that collects everything into a string.
#pragma once

#include <cstddef>
#include <string>

inline bool AppendToString(void* context, const void* bytes, size_t size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(bytes), size);
    return true;
}
