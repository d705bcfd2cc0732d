/*
 * Converts the settings record to and from its fixed little-endian byte image. One table-driven
 * walk, MapSetupRecord, serves both directions: it hands the fields to a Decoder or an Encoder,
 * which work through Load, Store and LoadText. Decoding first copies the input into rawImage, and
 * encoding starts from that copy, so bytes that no field covers survive a round trip.
 */
#include "core/SetupRecord.h"

#include "core/SetupFields.h"

#include <algorithm>
#include <cstring>

namespace core {

namespace layout {

std::uint64_t Load(std::span<const std::uint8_t> in, std::size_t offset, std::size_t width)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        if (offset + i >= in.size()) break;
        // The byte at offset + i lands at bit 8 * i, so 34 12 loads as 0x1234. Width must not
        // exceed 8, since a shift by 64 is undefined.
        value |= std::uint64_t{in[offset + i]} << (8 * i);
    }
    return value;
}

void Store(std::span<std::uint8_t> out, std::size_t offset, std::size_t width, std::uint64_t value)
{
    // Bytes past the end of out are dropped, as are value bits above width: 0x12345 stored with
    // width 2 writes 45 23.
    for (std::size_t i = 0; i < width && offset + i < out.size(); ++i)
        out[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::string LoadText(std::span<const std::uint8_t> in, std::size_t offset, std::size_t width)
{
    // Has to precede the subtraction below, which would wrap for an offset beyond the input.
    if (offset >= in.size()) return {};
    auto field = in.subspan(offset, std::min(width, in.size() - offset));
    auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
    return std::string(field.begin(), end);
}

namespace {

// The composite fields, once for both directions.
template <class Codec, class Words>
void MapWords(const Codec& c, std::size_t offset, Words& words)
{
    // Words is const when encoding and mutable when decoding, so one loop serves both. Each word
    // takes two bytes: word 3 sits at offset + 6.
    for (std::size_t i = 0; i < words.size(); ++i) c.field(offset + 2 * i, words[i]);
}

template <class Codec, class S>
void MapSwp(const Codec& c, std::size_t offset, S& swp)
{
    c.field(offset + 0, swp.flags);
    c.field(offset + 4, swp.cy);
    c.field(offset + 8, swp.cx);
    c.field(offset + 12, swp.y);
    c.field(offset + 16, swp.x);
    c.field(offset + 20, swp.hwndInsertBehind);
    c.field(offset + 24, swp.hwnd);
    c.field(offset + 28, swp.reserved1);
    c.field(offset + 32, swp.reserved2);
}

template <class Codec, class Rgb>
void MapRgb2(const Codec& c, std::size_t offset, Rgb& rgb)
{
    c.field(offset + 0, rgb.blue);
    c.field(offset + 1, rgb.green);
    c.field(offset + 2, rgb.red);
    c.field(offset + 3, rgb.options);
}

}  // namespace

void Decoder::field(std::size_t offset, ColumnLayoutWords& words) const { MapWords(*this, offset, words); }
void Decoder::field(std::size_t offset, Swp& swp) const { MapSwp(*this, offset, swp); }
void Decoder::field(std::size_t offset, Rgb2& rgb) const { MapRgb2(*this, offset, rgb); }
void Encoder::field(std::size_t offset, const ColumnLayoutWords& words) const { MapWords(*this, offset, words); }
void Encoder::field(std::size_t offset, const Swp& swp) const { MapSwp(*this, offset, swp); }
void Encoder::field(std::size_t offset, const Rgb2& rgb) const { MapRgb2(*this, offset, rgb); }

bool Encoder::text(std::size_t offset, std::size_t width, const std::string& value, const char* name,
                   int index) const
{
    // Strictly less, because one byte is kept for the terminator: a field of 32 takes at most 31
    // bytes.
    const bool fits = value.size() < width;
    if (fits && LoadText(out, offset, width) == value) return true;
    // The whole field is zeroed before copying, which supplies the terminator and leaves no tail
    // of a longer old text, as when "ab" replaces "hello".
    for (std::size_t i = 0; i < width; ++i) Store(out, offset + i, 1, 0);
    if (!fits) {
        // A negative index marks a field that is not part of an array and is reported by name
        // alone; index 3 is reported as name[3].
        if (unfitted) unfitted->push_back(index < 0 ? std::string(name)
                                                    : std::string(name) + "[" + std::to_string(index) + "]");
        return false;
    }
    for (std::size_t i = 0; i < value.size(); ++i)
        Store(out, offset + i, 1, static_cast<std::uint8_t>(value[i]));
    return true;
}

}  // namespace layout

std::string FontDialog::faceName() const
{
    return layout::LoadText(bytes, kFaceNameOffset, kFaceNameWidth);
}

bool FontDialog::setFaceName(const std::string& face)
{
    // This Encoder has no unfitted list, so the return value is the only sign that the name was
    // too long.
    return layout::Encoder{bytes}.text(kFaceNameOffset, kFaceNameWidth, face, "faceName");
}

// Twelve points, for example, is 12 * 65536 = 786432.
std::int32_t FontDialog::pointSize() const
{
    std::int32_t fixed = 0;
    layout::Decoder{bytes}.field(kPointSizeOffset, fixed);
    return fixed;
}

void FontDialog::setPointSize(std::int32_t fixed)
{
    layout::Encoder{bytes}.field(kPointSizeOffset, fixed);
}

namespace {

// The record's layout as the field table gives it, once for both directions. Rec is
// SetupRecord or const SetupRecord.
template <class Codec, class Rec>
void MapSetupRecord(const Codec& c, Rec& r)
{
    for (const SetupField& field : SetupFields()) {
        // The lambda is instantiated for each field type, and if constexpr picks text or field at
        // compile time. When encoding, value is const, so the qualifiers are stripped before the
        // comparison with std::string.
        VisitSetupField(r, field, [&](auto& value) {
            if constexpr (std::is_same_v<std::remove_cvref_t<decltype(value)>, std::string>)
                c.text(field.offset, field.size, value, field.name, field.slot);
            else
                c.field(field.offset, value);
        });
    }
}

}  // namespace

std::array<std::uint8_t, kSetupRecordSize> EncodeSetupRecord(const SetupRecord& setup, UnfittedFields* unfitted)
{
    std::array<std::uint8_t, kSetupRecordSize> out = setup.rawImage;
    MapSetupRecord(layout::Encoder{out, unfitted}, setup);
    // Must follow the mapping, because these fixed values overwrite what the record itself holds
    // for those fields.
    for (const SetupField& field : SetupFields())
        if (field.writtenAs) layout::Store(out, field.offset, field.size, static_cast<std::uint64_t>(*field.writtenAs));
    return out;
}

SetupRecord DecodeSetupRecord(std::span<const std::uint8_t> bytes)
{
    SetupRecord r;
    std::copy_n(bytes.begin(), std::min(bytes.size(), r.rawImage.size()), r.rawImage.begin());
    MapSetupRecord(layout::Decoder{r.rawImage}, r);
    return r;
}

}  // namespace core
