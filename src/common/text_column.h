// A column of texts, one per row, kept in one buffer with the end of each:
// a book of a million rows holds its values without a string object (and
// often an allocation) per value, and an empty column holds nothing. Ends are 32-bit: a column holds at most
// 4 GiB of text, and one that would grow past it raises std::length_error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/large_allocator.h"

namespace quill {

class TextColumn {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string_view;

        const_iterator() = default;
        const_iterator(const TextColumn* column, size_t i) : column_(column), i_(i) {}
        std::string_view operator*() const { return (*column_)[i_]; }
        const_iterator& operator++() {
            ++i_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator old = *this;
            ++i_;
            return old;
        }
        bool operator==(const const_iterator& other) const { return i_ == other.i_; }

    private:
        const TextColumn* column_ = nullptr;
        size_t i_ = 0;
    };
    using value_type = std::string_view;
    using iterator = const_iterator;
    using size_type = size_t;

    TextColumn() = default;
    TextColumn(std::initializer_list<std::string_view> texts) {
        for (std::string_view t : texts) push_back(t);
    }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // True when every text is known to be empty (none was ever appended).
    bool all_texts_empty() const { return ends_.empty(); }
    // Const views: writing through one would change nothing.
    const std::string_view operator[](size_t i) const {
        if (ends_.empty()) return {};  // every text so far is empty
        const size_t start = i == 0 ? 0 : ends_[i - 1];
        return std::string_view(text_).substr(start, ends_[i] - start);
    }
    const std::string_view back() const { return (*this)[size() - 1]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    void push_back(std::string_view text) {
        ++size_;
        if (text.empty() && ends_.empty()) return;
        CheckRoom(text_.size(), text.size());
        if (ends_.empty()) ends_.assign(size_ - 1, 0);
        text_.append(text);
        ends_.push_back(static_cast<uint32_t>(text_.size()));
    }
    // n empty texts after these.
    void push_back_empty(size_t n) {
        size_ += n;
        if (!ends_.empty()) ends_.resize(ends_.size() + n, static_cast<uint32_t>(text_.size()));
    }
    // The texts of another column after these.
    void append(const TextColumn& other) {
        if (other.ends_.empty()) {
            if (!ends_.empty()) ends_.resize(ends_.size() + other.size_, static_cast<uint32_t>(text_.size()));
            size_ += other.size_;
            return;
        }
        CheckRoom(text_.size(), other.text_.size());
        if (ends_.empty()) ends_.assign(size_, 0);
        const uint32_t base = static_cast<uint32_t>(text_.size());
        text_.append(other.text_);
        const size_t held = ends_.size();
        ends_.resize(held + other.ends_.size());  // grows as push_back does
        for (size_t i = 0; i < other.ends_.size(); ++i) ends_[held + i] = base + other.ends_[i];
        size_ += other.size_;
    }
    // Replaces the last text.
    void set_back(std::string_view text) {
        if (text.empty() && ends_.empty()) return;
        if (ends_.empty()) ends_.assign(size_, 0);
        const size_t start = size() > 1 ? ends_[size() - 2] : 0;
        CheckRoom(start, text.size());
        text_.resize(start);
        text_.append(text);
        ends_.back() = static_cast<uint32_t>(text_.size());
    }
    void clear() {
        text_.clear();
        ends_.clear();
        size_ = 0;
    }

private:
    static void CheckRoom(size_t held, size_t more) {
        if (more > UINT32_MAX - held) throw std::length_error("Значения одной графы книги занимают больше 4 ГиБ.");
    }

    LargeString text_;
    // The end of each text; none while every text is empty, so that a column
    // the book leaves empty costs nothing however many rows it has.
    LargeVector<uint32_t> ends_;
    size_t size_ = 0;
};

}  // namespace quill
