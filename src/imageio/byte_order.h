// Numbers in a file's bytes, little-endian and big-endian: read by the decoders and the
// structure checks, put by the encoders.
#pragma once

#include <QByteArray>
#include <cstdint>

namespace ordelux {

// Readers over bytes; the caller checks the bounds.
inline std::uint32_t le16(const std::uint8_t* at) { return at[0] | std::uint32_t(at[1]) << 8; }
inline std::uint32_t le32(const std::uint8_t* at) { return le16(at) | le16(at + 2) << 16; }
inline std::uint32_t be16(const std::uint8_t* at) { return std::uint32_t(at[0]) << 8 | at[1]; }
inline std::uint32_t be32(const std::uint8_t* at) {
    return std::uint32_t(at[0]) << 24 | std::uint32_t(at[1]) << 16 | std::uint32_t(at[2]) << 8 |
           at[3];
}

// The same over a file's bytes held in memory, at an offset (each byte through the array's own
// index, which a debug build checks).
inline std::uint32_t le16(const QByteArray& d, qsizetype at) {
    return std::uint8_t(d[at]) | std::uint32_t(std::uint8_t(d[at + 1])) << 8;
}
inline std::uint32_t le32(const QByteArray& d, qsizetype at) {
    return le16(d, at) | le16(d, at + 2) << 16;
}
inline std::uint32_t be16(const QByteArray& d, qsizetype at) {
    return std::uint32_t(std::uint8_t(d[at])) << 8 | std::uint8_t(d[at + 1]);
}
inline std::uint32_t be32(const QByteArray& d, qsizetype at) {
    return be16(d, at) << 16 | be16(d, at + 2);
}

// Writers into bytes; the caller makes the room.
inline void putLe16(void* to, std::uint32_t value) {
    auto* at = static_cast<std::uint8_t*>(to);
    at[0] = std::uint8_t(value);
    at[1] = std::uint8_t(value >> 8);
}
inline void putLe32(void* to, std::uint32_t value) {
    auto* at = static_cast<std::uint8_t*>(to);
    putLe16(at, value);
    putLe16(at + 2, value >> 16);
}
inline void putBe32(void* to, std::uint32_t value) {
    auto* at = static_cast<std::uint8_t*>(to);
    at[0] = std::uint8_t(value >> 24);
    at[1] = std::uint8_t(value >> 16);
    at[2] = std::uint8_t(value >> 8);
    at[3] = std::uint8_t(value);
}

}  // namespace ordelux
