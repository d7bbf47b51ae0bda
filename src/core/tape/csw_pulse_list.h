#pragma once

// The half-wave lengths of a sampled recording, held compactly. A recording
// is read front to back, so the list keeps runs of equal lengths, each as a
// variable-length code: the length doubled, plus 1 when a repeat count
// follows (itself a code, the count less 2). A lone length below 64 takes one
// byte, a run of any size a few, so the memory follows the recording's
// variety, not its count of half-waves: a tone of millions of equal
// half-waves takes a handful of bytes, a typical data recording one byte per
// half-wave.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <iterator>
#include <vector>

class CSWPulseList {
 public:
  // A place in the list for reading it in order.
  struct Cursor {
    std::size_t offset = 0;   // the next code in the stored bytes
    uint64_t repeatLeft = 0;  // further copies of `value` still to give
    uint32_t value = 0;
    bool inTail = false;      // within the run not yet stored
  };

  class const_iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = uint32_t;
    using difference_type = std::ptrdiff_t;
    using pointer = const uint32_t*;
    using reference = const uint32_t&;

    const_iterator() = default;
    const_iterator(const CSWPulseList* list, uint64_t index);
    reference operator*() const { return m_value; }
    pointer operator->() const { return &m_value; }
    const_iterator& operator++();
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const const_iterator& other) const { return m_index == other.m_index; }

   private:
    const CSWPulseList* m_list = nullptr;
    Cursor m_cursor;
    uint64_t m_index = 0;
    uint32_t m_value = 0;
  };
  using iterator = const_iterator;
  using value_type = uint32_t;
  using size_type = std::size_t;

  CSWPulseList() = default;
  CSWPulseList(std::initializer_list<uint32_t> values);

  void push_back(uint32_t value);
  void clear();
  // Gives back the spare room left by growing; for when the list is complete.
  void shrink_to_fit() { m_codes.shrink_to_fit(); }
  std::size_t size() const { return static_cast<std::size_t>(m_count); }
  bool empty() const { return m_count == 0; }

  // Gives the length at the cursor and moves it on; false at the end.
  bool Next(Cursor& cursor, uint32_t& value) const;

  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, m_count); }

  std::vector<uint32_t> ToVector() const;
  // The bytes the list holds for its lengths.
  std::size_t BytesHeld() const { return m_codes.capacity(); }

  bool operator==(const CSWPulseList& other) const;
  bool operator==(const std::vector<uint32_t>& values) const;

 private:
  void StoreTail();

  std::vector<uint8_t> m_codes;  // the stored runs
  uint64_t m_count = 0;          // half-waves in all
  // The latest run, stored when a different length follows (or the list is
  // copied for reading through the codes alone).
  uint32_t m_tailValue = 0;
  uint64_t m_tailCount = 0;
};

// Shows the lengths in test failure messages.
void PrintTo(const CSWPulseList& list, std::ostream* out);
