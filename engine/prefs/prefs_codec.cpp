/*
 * Turns preference entries into one byte string and back, entirely in memory. encode_prefs appends
 * header, entries and checksum in file order; decode_prefs checks magic, minimum size, version and
 * checksum before it trusts any entry. Its Reader holds the unread rest of the body and shortens
 * it with each read, so the calls must follow the order of the format. Any failure returns nullopt
 * with a reason and drops the entries read so far; on success `error` is left as it was.
 */
#include "engine/prefs/prefs_codec.h"

#include <array>

namespace viza {

namespace {

constexpr std::string_view magic = "VZPF";
constexpr std::uint8_t type_int = 0;
constexpr std::uint8_t type_string = 1;
// Magic, version and entry count, four bytes each. With the trailing checksum, a file without
// entries is 16 bytes, the least that decode_prefs accepts.
constexpr std::size_t header_size = 12;
constexpr std::size_t trailer_size = 4;

// Entry i is the checksum register after i's eight bits are shifted out, so prefs_crc32 can work a
// byte at a time. For i = 128, seven shifts leave 1 and the eighth yields 0xEDB88320.
constexpr std::array<std::uint32_t, 256> make_crc_table() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit) {
            c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        table[i] = c;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> crc_table = make_crc_table();

// Shifting makes the result independent of the host's byte order: 1 is written as 01 00 00 00.
void put_u32(std::string& out, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<char>((v >> shift) & 0xFFu));
    }
}

void put_bytes(std::string& out, std::string_view bytes) {
    // The cast would drop the upper bits of a longer size, hence the caller's duty to keep to
    // prefs_max_bytes.
    put_u32(out, static_cast<std::uint32_t>(bytes.size()));
    out.append(bytes);
}

// Reads forward through the body; every read checks the remaining length first, so a lying
// length field ends as "truncated" instead of a read past the end or a huge allocation.
class Reader {
public:
    explicit Reader(std::string_view bytes) : rest_(bytes) {}

    bool u8(std::uint8_t& v) {
        if (rest_.empty()) {
            return false;
        }
        v = static_cast<std::uint8_t>(rest_[0]);
        rest_.remove_prefix(1);
        return true;
    }

    bool u32(std::uint32_t& v) {
        if (rest_.size() < 4) {
            return false;
        }
        v = 0;
        for (int i = 0; i < 4; ++i) {
            // The inner cast matters where char is signed: byte 0x80 would otherwise widen to
            // 0xFFFFFF80 and overwrite the higher bytes.
            v |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(rest_[i])) << (8 * i);
        }
        rest_.remove_prefix(4);
        return true;
    }

    // The view points into the input, without a copy. On failure the length may already be
    // consumed, so a failed read can't be retried.
    bool bytes(std::string_view& v) {
        std::uint32_t size = 0;
        if (!u32(size) || rest_.size() < size) {
            return false;
        }
        v = rest_.substr(0, size);
        rest_.remove_prefix(size);
        return true;
    }

    bool at_end() const { return rest_.empty(); }

private:
    std::string_view rest_;
};

}  // namespace

std::uint32_t prefs_crc32(std::string_view bytes, std::uint32_t crc) {
    // Undoes the final inversion of an earlier call, so chained calls give the checksum of the
    // joined bytes. Empty input returns `crc` unchanged.
    crc = ~crc;
    for (char ch : bytes) {
        crc = crc_table[(crc ^ static_cast<std::uint8_t>(ch)) & 0xFFu] ^ (crc >> 8);
    }
    return ~crc;
}

std::string encode_prefs(const PrefEntries& entries) {
    std::size_t size = header_size + trailer_size;
    for (const auto& [key, value] : entries) {
        // Type, key length and key, then four bytes that are either the integer or the string's
        // length. Key "a" with an integer takes 10 bytes, a file of 26.
        size += 1 + 4 + key.size() + 4;
        if (const auto* s = std::get_if<std::string>(&value)) {
            size += s->size();
        }
    }
    std::string out;
    out.reserve(size);
    out.append(magic);
    put_u32(out, prefs_format_version);
    put_u32(out, static_cast<std::uint32_t>(entries.size()));
    for (const auto& [key, value] : entries) {
        if (const auto* i = std::get_if<std::int32_t>(&value)) {
            out.push_back(static_cast<char>(type_int));
            put_bytes(out, key);
            put_u32(out, static_cast<std::uint32_t>(*i));
        } else {
            out.push_back(static_cast<char>(type_string));
            put_bytes(out, key);
            put_bytes(out, std::get<std::string>(value));
        }
    }
    // The checksum is computed before put_u32 appends anything, so it covers exactly the bytes in
    // front of it.
    put_u32(out, prefs_crc32(out));
    return out;
}

std::optional<PrefEntries> decode_prefs(std::string_view bytes, std::string& error) {
    if (bytes.size() < magic.size() || bytes.substr(0, magic.size()) != magic) {
        error = bytes.empty() ? "empty file" : "bad magic";
        return std::nullopt;
    }
    if (bytes.size() < header_size + trailer_size) {
        error = "truncated";
        return std::nullopt;
    }
    std::string_view body = bytes.substr(0, bytes.size() - trailer_size);
    std::uint32_t stored_crc = 0;
    Reader(bytes.substr(body.size())).u32(stored_crc);
    Reader reader(body.substr(magic.size()));
    std::uint32_t version = 0;
    std::uint32_t count = 0;
    // These two reads can't fail: the size check above leaves at least eight bytes after the
    // magic.
    reader.u32(version);
    reader.u32(count);
    // The version decides how the rest is laid out, so it is judged before the checksum: a
    // file from a newer game reads as "unsupported version", not as damage.
    if (version != prefs_format_version) {
        error = "unsupported version " + std::to_string(version);
        return std::nullopt;
    }
    if (prefs_crc32(body) != stored_crc) {
        error = "checksum mismatch";
        return std::nullopt;
    }
    PrefEntries entries;
    // `count` reserves nothing. Each entry uses up at least five bytes, so an inflated count soon
    // ends as "truncated".
    for (std::uint32_t n = 0; n < count; ++n) {
        std::uint8_t type = 0;
        std::string_view key;
        if (!reader.u8(type) || !reader.bytes(key)) {
            error = "truncated";
            return std::nullopt;
        }
        PrefValue value;
        if (type == type_int) {
            std::uint32_t raw = 0;
            if (!reader.u32(raw)) {
                error = "truncated";
                return std::nullopt;
            }
            value = static_cast<std::int32_t>(raw);
        } else if (type == type_string) {
            std::string_view s;
            if (!reader.bytes(s)) {
                error = "truncated";
                return std::nullopt;
            }
            value = std::string(s);
        } else {
            error = "unknown entry type " + std::to_string(type);
            return std::nullopt;
        }
        if (!entries.emplace(std::string(key), std::move(value)).second) {
            error = "repeated key";
            return std::nullopt;
        }
    }
    // Catches a count smaller than the number of entries present.
    if (!reader.at_end()) {
        error = "bytes after the last entry";
        return std::nullopt;
    }
    return entries;
}

}  // namespace viza
