// The line reader over arbitrary bytes cut into arbitrary reads, checked against a plain model:
// split at line feeds, keep the first capacity - 1 characters of each line.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "parsers.h"

namespace {

struct Chunks {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t step;
    ssize_t read(char* buf, size_t n) {
        if (at == size) return 0;
        size_t len = 1 + (step + at) % 61;  // reads of 1 to 61 bytes
        if (len > n) len = n;
        if (len > size - at) len = size - at;
        memcpy(buf, data + at, len);
        at += len;
        return static_cast<ssize_t>(len);
    }
};

struct Seen {
    std::vector<std::string> lines;
    size_t capacity;
};

void collect(const char* line, void* seen) {
    Seen* s = static_cast<Seen*>(seen);
    if (strlen(line) >= s->capacity) __builtin_trap();
    s->lines.push_back(line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const size_t capacity = 1 + data[0] % hostgauge::kMaxLineCapacity;
    Chunks source{data + 2, size - 2, 0, data[1]};

    Seen seen{{}, capacity};
    std::vector<char> line(capacity);
    hostgauge::forEachLine(source, line.data(), capacity, collect, &seen);

    // The model; a NUL ends what a handler sees of its line.
    std::vector<std::string> expected;
    std::string current;
    bool open = false;
    for (size_t i = 2; i < size; ++i) {
        const char c = static_cast<char>(data[i]);
        if (c == '\n') {
            expected.push_back(current.substr(0, strnlen(current.c_str(), current.size())));
            current.clear();
            open = false;
        } else {
            open = true;
            if (current.size() + 1 < capacity) current += c;
        }
    }
    if (open) expected.push_back(current.substr(0, strnlen(current.c_str(), current.size())));
    if (seen.lines != expected) __builtin_trap();
    return 0;
}
