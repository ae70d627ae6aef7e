// What a received chunk becomes before the window's thread gathers it, apart from the window so
// that it can be checked (and fuzzed) without one.
#pragma once

#include <cstddef>
#include <string>

// The text of a received chunk: the bytes as read, with zero bytes left out. A zero byte would
// end a C string there, but the controller's bytes after it are still its reply.
std::string ChunkText(const char* buffer, std::size_t size);
