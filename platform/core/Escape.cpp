#include "Escape.h"

namespace {

std::string Whole(std::string_view text, Escape form) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string shown;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\\' && form != Escape::Message) {
            shown += "\\\\";
        } else if (byte < 0x20 || byte == 0x7F || (byte > 0x7F && form == Escape::Bytes)) {
            shown += "\\x";
            shown += hex[byte >> 4];
            shown += hex[byte & 0xF];
        } else {
            shown += c;
        }
    }
    return shown;
}

} // namespace

std::string Escaped(std::string_view text, Escape form, std::size_t limit) {
    const std::string shown = Whole(text, form);
    if (shown.size() <= limit || limit < 8)
        return shown;
    // Cut at character boundaries, so that a UTF-8 continuation byte never starts a part: the
    // head ends before the character it would cut, the tail starts after it. A character has at
    // most three continuation bytes; past that the bytes are no UTF-8 and are cut where they lie.
    // Either way each part stays within its share of the limit.
    auto continues = [&](std::size_t at) {
        return at < shown.size() && (static_cast<unsigned char>(shown[at]) & 0xC0) == 0x80;
    };
    const std::size_t share = (limit - 3) / 2; // "…" takes three bytes
    std::size_t head = share, tail = shown.size() - share;
    for (int step = 0; step < 3 && head > 0 && continues(head); ++step)
        --head;
    if (continues(head))
        head = share;
    for (int step = 0; step < 3 && continues(tail); ++step)
        ++tail;
    if (continues(tail))
        tail = shown.size() - share;
    return shown.substr(0, head) + "…" + shown.substr(tail);
}
