// SPDX-License-Identifier: MIT
// What a frame drew, call by call, and where two frames can differ. Plain
// data and arithmetic, no SDL: the window's present uses it to send only
// what changed, and the display test checks it as tables.
//
// Why comparing the calls is enough: a pixel's value is decided by the calls
// whose boxes cover it, in their order, over the black of the clear. When two
// frames' lists share a common subsequence, a pixel outside the boxes of every
// call left out of it is covered by the same calls in the same order in both
// frames, so it is the same pixel. Only the boxes of the calls left out,
// where they were and where they are now, can differ.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/scaling.hpp"

namespace platform {

// One drawing call, as much of it as decides its pixels.
struct Drawing {
    enum class Kind : std::uint8_t { rect, panel, text };
    Kind kind = Kind::rect;
    Rect box;                 // in frame pixels, as drawn (not yet clipped)
    std::uint32_t value = 0;  // a rectangle's 0xRRGGBB, a panel's alpha
    std::string text;         // a text image's font, colour and text
    friend bool operator==(const Drawing&, const Drawing&) = default;
};

// A frame's calls in order. Cleared once a frame, it keeps its elements'
// storage, so recording a frame like the last allocates nothing.
class DrawingList {
public:
    void clear() { size_ = 0; }
    void add_rect(Rect box, std::uint32_t rgb) { add(Drawing::Kind::rect, box, rgb); }
    void add_panel(Rect box, std::uint8_t alpha) { add(Drawing::Kind::panel, box, alpha); }
    void add_text(Rect box, const std::string& content);
    std::size_t size() const { return size_; }
    const Drawing& operator[](std::size_t i) const { return items_[i]; }
    void swap(DrawingList& other) noexcept;

private:
    Drawing& add(Drawing::Kind kind, Rect box, std::uint32_t value);
    std::vector<Drawing> items_;
    std::size_t size_ = 0;
};

// Finds the boxes where two frames' pictures can differ, keeping its working
// storage from one frame to the next.
class ChangeFinder {
public:
    // Disjoint rectangles inside `frame` whose union holds every pixel where
    // a picture drawn by `before` and one drawn by `now` (each over a cleared
    // frame) can differ: the boxes, old and new, of the calls outside a
    // common subsequence of the two lists. Empty when the lists are equal.
    const std::vector<Rect>& changed(const DrawingList& before, const DrawingList& now, Rect frame);

private:
    void match(const DrawingList& before, const DrawingList& now);
    void match_middle(const DrawingList& before, const DrawingList& now, std::size_t first,
                      std::size_t end_before, std::size_t end_now);

    std::vector<char> kept_before_;      // per call: in the common subsequence
    std::vector<char> kept_now_;
    std::vector<std::uint16_t> common_;  // longest common tails of the middles
    std::vector<Rect> boxes_;
    std::vector<Rect> disjoint_;
};

// Disjoint rectangles covering exactly the union of `boxes`, in bands from
// the top; within a band, left to right. Empty boxes count for nothing.
// `boxes` is reordered.
void disjoint_union(std::vector<Rect>& boxes, std::vector<Rect>& out);

// The intersection of two rectangles; empty (w or h 0) when they do not meet.
Rect intersection(Rect a, Rect b);

}  // namespace platform
