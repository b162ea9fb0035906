// The capture's line reader over chunked input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parsers.h"

namespace {

using hostgauge::forEachLine;
using Lines = std::vector<std::string>;

// Yields the chunks one read at a time, then the end of input (or an error).
struct ChunkSource {
    // One element is one read's result. An empty element makes read return 0, which means end of
    // input, so chunks after it are not reached.
    std::vector<std::string> chunks;
    bool failAtEnd = false;
    size_t next = 0;
    // Follows read(2): a byte count, 0 at the end, -1 on error. At the end next stays put, so
    // reading again gives the same answer.
    ssize_t read(char* buf, size_t n) {
        if (next == chunks.size()) {
            errno = EIO;
            return failAtEnd ? -1 : 0;
        }
        const std::string& c = chunks[next++];
        // A chunk is handed over whole, never split, so it has to fit the size the reader asks
        // for.
        EXPECT_LE(c.size(), n);
        c.copy(buf, c.size());
        return static_cast<ssize_t>(c.size());
    }
};

// The pointer is the Lines that readAll passes along; push_back copies the text, so the reader may
// reuse its buffer for the next line.
void collect(const char* line, void* lines) { static_cast<Lines*>(lines)->push_back(line); }

Lines readAll(ChunkSource source, size_t capacity) {
    Lines lines;
    // Eight guard bytes lie past the capacity the reader is told of; a write beyond its limit
    // changes one of them.
    std::vector<char> buffer(capacity + 8, '#');
    forEachLine(source, buffer.data(), capacity, collect, &lines);
    for (size_t i = capacity; i < buffer.size(); ++i)
        EXPECT_EQ(buffer[i], '#') << "overrun at " << i;
    return lines;
}

// The capacity includes the terminating null: 4 leaves room for three characters, and 1 for none,
// yet each line is still reported, as an empty text.
struct Case {
    const char* name;
    std::vector<std::string> chunks;
    size_t capacity;
    Lines expected;
};

TEST(LineReader, SplitsChunksIntoLines) {
    const Case cases[] = {
        {"plain", {"a\nbc\n"}, 16, {"a", "bc"}},
        {"no final line feed", {"a\nbc"}, 16, {"a", "bc"}},
        {"empty lines kept in place", {"\n\na\n\nb\n"}, 16, {"", "", "a", "", "b"}},
        {"nothing at all", {}, 16, {}},
        {"an empty read ends the input", {"a\n", "", "b\n"}, 16, {"a"}},
        {"line of capacity - 1 arrives whole", {"abc\n"}, 4, {"abc"}},
        {"over-long line cut, rest dropped", {"abcdefg\nxy\n"}, 4, {"abc", "xy"}},
        {"over-long last line without line feed", {"xy\nabcdefg"}, 4, {"xy", "abc"}},
        {"over-long line across chunks", {"abcd", "efgh", "ij\nk\n"}, 4, {"abc", "k"}},
        {"capacity 1 gives empty texts", {"abc\nd\n"}, 1, {"", ""}},
        {"line feed alone in a chunk", {"a", "\n", "b", "\n"}, 16, {"a", "b"}},
        {"carriage return is a character", {"a\r\n"}, 16, {"a\r"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readAll(ChunkSource{c.chunks}, c.capacity), c.expected) << c.name;
    }
}

TEST(LineReader, ReadBoundaryAnywhereGivesTheSameLines) {
    const std::string text = "  %CPU\n 12.5\n\n  3.0\nTotal: 300 120 180 \nlast";
    const Lines expected = {"  %CPU", " 12.5", "", "  3.0", "Total: 300 120 180 ", "last"};
    for (size_t cut = 0; cut <= text.size(); ++cut) {
        ChunkSource two{{text.substr(0, cut), text.substr(cut)}};
        // At either end one half is empty, and an empty read ends the input: with cut 0 no line
        // would arrive. The whole text goes in as one chunk instead.
        if (cut == 0 || cut == text.size()) two.chunks = {text};
        EXPECT_EQ(readAll(two, 104), expected) << "cut at " << cut;
    }
    ChunkSource bytes;
    for (char c : text) bytes.chunks.push_back(std::string(1, c));
    EXPECT_EQ(readAll(bytes, 104), expected) << "one byte per read";
}

TEST(LineReader, ReadErrorEndsInputKeepingWhatWasRead) {
    // The error comes while "b" still lacks its line feed, and it must be delivered all the same.
    ChunkSource source{{"a\nb"}, true};
    EXPECT_EQ(readAll(source, 16), (Lines{"a", "b"}));
}

TEST(LineReader, ChunksLargerThanTheLineBuffer) {
    std::string big(5000, 'x');
    // The first 1024 of the x's arrive in two reads, against room for 15. The rest must be dropped
    // across both reads up to the line feed, so that "1" starts a clean line.
    ChunkSource source{{big.substr(0, 512), big.substr(512, 512), "\n1\n"}};
    EXPECT_EQ(readAll(source, 16), (Lines{std::string(15, 'x'), "1"}));
}

}  // namespace
