// A growing little-endian byte image, as the 16-bit executable and font
// formats lay out their fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mkfonset {

class Bytes {
public:
    size_t Size() const { return b_.size(); }
    const std::vector<uint8_t>& Data() const { return b_; }

    void U8(uint32_t v) { b_.push_back(static_cast<uint8_t>(v & 0xFF)); }
    void U16(uint32_t v) {
        U8(v);
        U8(v >> 8);
    }
    void U32(uint32_t v) {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    // The text and its NUL.
    void Str(const std::string& s) {
        b_.insert(b_.end(), s.begin(), s.end());
        U8(0);
    }
    // Exactly n bytes: the text cut or padded with NULs.
    void Fixed(const std::string& s, size_t n) {
        for (size_t i = 0; i < n; ++i) U8(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
    }
    void Append(const Bytes& other) { b_.insert(b_.end(), other.b_.begin(), other.b_.end()); }
    void Zeros(size_t n) { b_.insert(b_.end(), n, 0); }
    void PadTo(size_t alignment) {
        while (b_.size() % alignment) U8(0);
    }
    // Fills in a field whose value is known only later.
    void Put16(size_t at, uint32_t v) {
        b_.at(at) = static_cast<uint8_t>(v & 0xFF);
        b_.at(at + 1) = static_cast<uint8_t>((v >> 8) & 0xFF);
    }
    void Put32(size_t at, uint32_t v) {
        Put16(at, v & 0xFFFF);
        Put16(at + 2, v >> 16);
    }

private:
    std::vector<uint8_t> b_;
};

}  // namespace mkfonset
