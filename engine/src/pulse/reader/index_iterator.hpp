// The iterator of a list that keeps its records packed and gives each back whole, by value:
// a place in the list, read through the list's operator[]; and the range a list of the kind
// offers from its size() and operator[] alone.
#pragma once

#include <compare>
#include <cstddef>
#include <iterator>

namespace vop::pulse {

template <typename List, typename Value>
class IndexIterator {
public:
    using iterator_concept = std::random_access_iterator_tag;
    using iterator_category = std::input_iterator_tag;
    using value_type = Value;
    using difference_type = std::ptrdiff_t;
    using reference = Value;
    using pointer = void;

    IndexIterator() = default;
    IndexIterator(const List* list, std::size_t at) : list_(list), at_(at) {}
    Value operator*() const { return (*list_)[at_]; }
    Value operator[](difference_type n) const { return (*list_)[at_ + n]; }
    IndexIterator& operator++() { return ++at_, *this; }
    IndexIterator operator++(int) { return {list_, at_++}; }
    IndexIterator& operator--() { return --at_, *this; }
    IndexIterator operator--(int) { return {list_, at_--}; }
    IndexIterator& operator+=(difference_type n) { return at_ += n, *this; }
    IndexIterator& operator-=(difference_type n) { return at_ -= n, *this; }
    friend IndexIterator operator+(IndexIterator i, difference_type n) { return i += n; }
    friend IndexIterator operator+(difference_type n, IndexIterator i) { return i += n; }
    friend IndexIterator operator-(IndexIterator i, difference_type n) { return i -= n; }
    friend difference_type operator-(const IndexIterator& a, const IndexIterator& b) {
        return static_cast<difference_type>(a.at_) - static_cast<difference_type>(b.at_);
    }
    friend bool operator==(const IndexIterator& a, const IndexIterator& b) { return a.at_ == b.at_; }
    friend auto operator<=>(const IndexIterator& a, const IndexIterator& b) { return a.at_ <=> b.at_; }

private:
    const List* list_ = nullptr;
    std::size_t at_ = 0;
};

// Mixed into `List` (which gives size() and operator[]): its records in order, by value.
template <typename List, typename Value>
class IndexedRange {
public:
    using const_iterator = IndexIterator<List, Value>;
    using iterator = const_iterator;
    using value_type = Value;

    bool empty() const { return list().size() == 0; }
    const_iterator begin() const { return {&list(), 0}; }
    const_iterator end() const { return {&list(), list().size()}; }
    Value front() const { return list()[0]; }
    Value back() const { return list()[list().size() - 1]; }

private:
    const List& list() const { return static_cast<const List&>(*this); }
};

}  // namespace vop::pulse
