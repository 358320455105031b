#pragma once
// Case folding of field bytes in one document's encoding, for the
// case-insensitive comparison, search and sort. Pure, no Qt; a fold is
// immutable once built, so documents and worker threads share it freely.
//
// Folding never changes a text's length nor where its characters begin:
//   - a single-byte code page folds byte by byte through a 256-entry table
//     of its letters (built from the code page: text::Encoding::caseFold);
//   - UTF-8 folds ASCII letters, and the two-byte letters of Latin-1
//     Supplement, Latin Extended-A, Greek and Cyrillic to two-byte letters
//     ("Ё" D0 81 -> "ё" D1 91); every other byte stays as it is, so a
//     malformed sequence compares as its bytes.
// F(s) below is the folded text; the comparison orders F(a) against F(b)
// bytewise, so the order of the sort and of a binary search agree.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class CaseFold {
public:
    // A single-byte code page whose byte b folds to lower[b]; bytes below
    // 0x80 should fold as ASCII does.
    explicit CaseFold(const std::array<unsigned char, 256>& lower) noexcept;

    // The UTF-8 fold (the default encoding's).
    static const CaseFold& utf8() noexcept;

    bool isUtf8() const noexcept { return pairs_ != nullptr; }

    // The fold of a byte that is no part of a two-byte UTF-8 letter.
    unsigned char byte(unsigned char c) const noexcept { return lower_[c]; }
    // UTF-8 only: c may begin a two-byte letter that folds.
    bool isPairLead(unsigned char c) const noexcept { return pairs_ && c >= FirstLead && c <= LastLead; }
    // UTF-8 only: the folded pair of lead (isPairLead) and a continuation
    // byte, as lead << 8 | trail.
    std::uint16_t pair(unsigned char lead, unsigned char trail) const noexcept
    {
        return pairs_[(lead - FirstLead) * 64 + (trail & 0x3F)];
    }

    // The bytes b whose F(b...) can begin with folded byte v: for a byte its
    // preimages under byte(); for a UTF-8 lead byte every lead whose pairs
    // fold to one beginning with v. Up to three; count Many means more.
    struct Sources {
        static constexpr unsigned char Many = 0xFF;
        unsigned char count = 0;
        unsigned char bytes[3] = {};
    };
    const Sources& sources(unsigned char v) const noexcept { return sources_[v]; }

    // F(s)[from, from + count) written to out; the byte before from counts.
    void fold(std::string_view s, std::size_t from, std::size_t count, unsigned char* out) const noexcept;
    std::string folded(std::string_view s) const;

    // Negative, zero or positive as F(a) orders before, equal to or after F(b).
    int compare(std::string_view a, std::string_view b) const noexcept;
    // F(field)[at, at + F(text).size()) == foldedText; at + its size must
    // not pass the field's end.
    bool matchesAt(std::string_view field, std::size_t at, std::string_view foldedText) const noexcept;
    // The same for a text not folded yet.
    bool equalAt(std::string_view field, std::size_t at, std::string_view text) const noexcept;

    static constexpr unsigned char FirstLead = 0xC2; // U+0080
    static constexpr unsigned char LastLead = 0xD3;  // U+04FF
    static constexpr std::size_t PairCount = std::size_t(LastLead - FirstLead + 1) * 64;

private:
    CaseFold() noexcept = default;
    int compareSlowly(std::string_view a, std::string_view b, std::size_t from) const noexcept;

    void findSources() noexcept;

    std::array<unsigned char, 256> lower_{};
    const std::uint16_t* pairs_ = nullptr;
    std::array<Sources, 256> sources_{};
};
