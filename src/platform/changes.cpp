// SPDX-License-Identifier: MIT
#include "platform/changes.hpp"

#include <algorithm>
#include <utility>

namespace platform {

namespace {

// The middle of two lists (what is left once their common start and end are
// set aside) is matched call for call when it is at most this many pairs:
// far more than a frame of play needs (some tens of calls each), and at
// most a few tenths of a millisecond.
// Past it every call of the middle counts as changed, which is always safe.
constexpr std::size_t MATCHED_PAIRS_AT_MOST = std::size_t{1} << 16;

}  // namespace

void DrawingList::add_text(Rect box, const std::string& content) {
    add(Drawing::Kind::text, box, 0).text.assign(content);
}

Drawing& DrawingList::add(Drawing::Kind kind, Rect box, std::uint32_t value) {
    if (size_ == items_.size()) items_.emplace_back();
    Drawing& item = items_[size_++];
    item.kind = kind;
    item.box = box;
    item.value = value;
    item.text.clear();
    return item;
}

void DrawingList::swap(DrawingList& other) noexcept {
    items_.swap(other.items_);
    std::swap(size_, other.size_);
}

Rect intersection(Rect a, Rect b) {
    const int left = std::max(a.x, b.x);
    const int top = std::max(a.y, b.y);
    const int right = std::min(a.x + a.w, b.x + b.w);
    const int bottom = std::min(a.y + a.h, b.y + b.h);
    if (right <= left || bottom <= top) return {left, top, 0, 0};
    return {left, top, right - left, bottom - top};
}

const std::vector<Rect>& ChangeFinder::changed(const DrawingList& before, const DrawingList& now,
                                               Rect frame) {
    match(before, now);
    boxes_.clear();
    const auto take_left_out = [&](const DrawingList& list, const std::vector<char>& kept) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (kept[i] != 0) continue;
            const Rect box = intersection(list[i].box, frame);
            if (box.w > 0 && box.h > 0) boxes_.push_back(box);
        }
    };
    take_left_out(before, kept_before_);
    take_left_out(now, kept_now_);
    disjoint_union(boxes_, disjoint_);
    return disjoint_;
}

void ChangeFinder::match(const DrawingList& before, const DrawingList& now) {
    kept_before_.assign(before.size(), 0);
    kept_now_.assign(now.size(), 0);
    // Most of a frame is drawn as the frame before drew it: the common start
    // and end are matched directly.
    std::size_t first = 0;
    while (first < before.size() && first < now.size() && before[first] == now[first]) {
        kept_before_[first] = kept_now_[first] = 1;
        ++first;
    }
    std::size_t end_before = before.size();
    std::size_t end_now = now.size();
    while (end_before > first && end_now > first && before[end_before - 1] == now[end_now - 1]) {
        --end_before;
        --end_now;
        kept_before_[end_before] = kept_now_[end_now] = 1;
    }
    const std::size_t n = end_before - first;
    const std::size_t m = end_now - first;
    if (n == 0 || m == 0 || n * m > MATCHED_PAIRS_AT_MOST) return;
    match_middle(before, now, first, end_before, end_now);
}

// A longest common subsequence of the two middles, by the textbook table of
// the longest common tails: what moved is left out, what stayed between the
// moving calls (a ship at rest among moving enemies) is kept.
void ChangeFinder::match_middle(const DrawingList& before, const DrawingList& now,
                                std::size_t first, std::size_t end_before, std::size_t end_now) {
    const std::size_t n = end_before - first;
    const std::size_t m = end_now - first;
    const std::size_t stride = m + 1;
    common_.assign((n + 1) * stride, 0);
    const auto at = [&](std::size_t i, std::size_t j) -> std::uint16_t& {
        return common_[i * stride + j];
    };
    for (std::size_t i = n; i-- > 0;) {
        for (std::size_t j = m; j-- > 0;) {
            at(i, j) = before[first + i] == now[first + j]
                           ? static_cast<std::uint16_t>(at(i + 1, j + 1) + 1)
                           : std::max(at(i + 1, j), at(i, j + 1));
        }
    }
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < n && j < m) {
        if (before[first + i] == now[first + j]) {
            kept_before_[first + i] = kept_now_[first + j] = 1;
            ++i;
            ++j;
        } else if (at(i + 1, j) >= at(i, j + 1)) {
            ++i;
        } else {
            ++j;
        }
    }
}

void disjoint_union(std::vector<Rect>& boxes, std::vector<Rect>& out) {
    out.clear();
    std::erase_if(boxes, [](Rect r) { return r.w <= 0 || r.h <= 0; });
    if (boxes.empty()) return;
    std::sort(boxes.begin(), boxes.end(), [](Rect a, Rect b) { return a.y < b.y; });
    std::vector<int> edges;
    edges.reserve(boxes.size() * 2);
    for (Rect r : boxes) {
        edges.push_back(r.y);
        edges.push_back(r.y + r.h);
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());

    std::vector<Rect> active;
    std::vector<std::pair<int, int>> spans;       // this band's columns, [left, right)
    std::vector<std::pair<int, int>> spans_above;  // the band just above, if it touches
    std::size_t next = 0;
    std::size_t above_from = 0;  // where the band above's rectangles start in `out`
    for (std::size_t e = 0; e + 1 < edges.size(); ++e) {
        const int top = edges[e];
        const int bottom = edges[e + 1];
        std::erase_if(active, [top](Rect r) { return r.y + r.h <= top; });
        while (next < boxes.size() && boxes[next].y == top) active.push_back(boxes[next++]);
        spans.clear();
        for (Rect r : active) spans.emplace_back(r.x, r.x + r.w);
        std::sort(spans.begin(), spans.end());
        std::size_t merged = 0;
        for (const auto& span : spans) {
            if (merged > 0 && span.first <= spans[merged - 1].second) {
                spans[merged - 1].second = std::max(spans[merged - 1].second, span.second);
            } else {
                spans[merged++] = span;
            }
        }
        spans.resize(merged);
        if (!spans.empty() && spans == spans_above) {
            // The same columns as the band above: its rectangles grow down.
            for (std::size_t k = above_from; k < out.size(); ++k) out[k].h += bottom - top;
            continue;
        }
        above_from = out.size();
        for (const auto& [left, right] : spans) out.push_back({left, top, right - left, bottom - top});
        spans_above.swap(spans);
    }
}

}  // namespace platform
