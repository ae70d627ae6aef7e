// A set of the elements of a small enumeration, element n held in bit n.
#pragma once

#include <initializer_list>

// Element values must lie between 0 and the width of Bits less one. With an 8-bit Bits, element 8
// would give 256, which the cast turns into 0, so it would silently never be in the set.
template <typename Element, typename Bits> class TSet {
public:
    constexpr TSet() = default;
    constexpr TSet(std::initializer_list<Element> elements) {
        for (Element e : elements)
            bits_ = static_cast<Bits>(bits_ | Bit(e));
    }
    // Takes the bits unchecked: ones that stand for no element stay, and count in Empty and in
    // comparisons.
    static constexpr TSet FromBits(Bits bits) {
        TSet s;
        s.bits_ = bits;
        return s;
    }

    constexpr bool Contains(Element e) const { return (bits_ & Bit(e)) != 0; }
    constexpr bool Empty() const { return bits_ == 0; }
    constexpr Bits ToBits() const { return bits_; }
    constexpr void Include(Element e) { bits_ = static_cast<Bits>(bits_ | Bit(e)); }
    // Elements 0 and 3 are bits 9; taking out 3 leaves 9 & ~8 = 1. Excluding an absent element
    // changes nothing.
    constexpr void Exclude(Element e) { bits_ = static_cast<Bits>(bits_ & ~Bit(e)); }
    constexpr bool operator==(const TSet&) const = default;

private:
    static constexpr Bits Bit(Element e) {
        return static_cast<Bits>(Bits{1} << static_cast<int>(e));
    }
    Bits bits_ = 0;
};
