/*
 * Copies a buffer byte by byte, skipping zeros.
 */
#include "ChunkText.h"

std::string ChunkText(const char* buffer, std::size_t size) {
    std::string text;
    // The result's upper bound, so push_back never reallocates.
    text.reserve(size);
    for (std::size_t i = 0; i < size; ++i)
        if (buffer[i] != '\0')
            text.push_back(buffer[i]);
    return text;
}
