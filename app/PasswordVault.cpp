/*
 * Turns passwords into their stored text and back. protect puts the platform's marker in front of
 * the padded base64 of the platform's sealed bytes. reveal looks for either platform's marker,
 * then decodes and unseals the rest; text with no marker comes back unchanged. The decoder here
 * accepts only the form the encoder writes.
 */
#include "app/PasswordVault.h"

#include <array>

namespace quorvel {

namespace {

constexpr std::string_view kBase64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64(const std::vector<unsigned char>& bytes) {
    std::string out;
    // Four characters for every started group of three bytes: 4 bytes reserve 4 * ((4 + 2) / 3) =
    // 8.
    out.reserve(4 * ((bytes.size() + 2) / 3));
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        // A short last group is filled with zero bits. For the single byte 0x41, group is
        // 0x410000: the indexes are 16 and 16, then two '=' follow, giving "QQ==".
        const unsigned group = (bytes[i] << 16) | (left > 1 ? bytes[i + 1] << 8 : 0) | (left > 2 ? bytes[i + 2] : 0);
        out.push_back(kBase64Alphabet[(group >> 18) & 63]);
        out.push_back(kBase64Alphabet[(group >> 12) & 63]);
        out.push_back(left > 1 ? kBase64Alphabet[(group >> 6) & 63] : '=');
        out.push_back(left > 2 ? kBase64Alphabet[group & 63] : '=');
    }
    return out;
}

// Padded base64 only, as Base64 writes it; anything else is not a value of ours.
std::optional<std::vector<unsigned char>> FromBase64(std::string_view text) {
    // Empty text is refused as well, so a marker followed by nothing reveals no password.
    if (text.empty() || text.size() % 4 != 0) return std::nullopt;
    std::vector<unsigned char> out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        unsigned group = 0;
        int padding = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            const char c = text[i + j];
            const bool last = i + 4 == text.size();
            // '=' counts as padding only in the last group, at positions 2 or 3, and at position 2
            // only if position 3 is '=' too. Any other '=' falls to the alphabet lookup and fails.
            if (c == '=' && last && j >= 2 && (j == 3 || text[i + 3] == '=')) {
                ++padding;
                group <<= 6;
                continue;
            }
            const auto at = kBase64Alphabet.find(c);
            // A data character after padding in the same group is refused.
            if (at == std::string_view::npos || padding) return std::nullopt;
            group = (group << 6) | static_cast<unsigned>(at);
        }
        out.push_back(static_cast<unsigned char>(group >> 16));
        // Each '=' drops one byte from the group: "QQ==" yields one byte.
        if (padding < 2) out.push_back(static_cast<unsigned char>(group >> 8));
        if (padding < 1) out.push_back(static_cast<unsigned char>(group));
    }
    return out;
}

}  // namespace

std::string PasswordVault::protect(const std::string& password) const {
    return std::string(kMarker) + Base64(seal(password));
}

std::optional<std::string> PasswordVault::reveal(const std::string& stored) const {
    constexpr std::array kMarkers{kPosixMarker, kWindowsMarker};
    for (const std::string_view marker : kMarkers) {
        // Prefix test: matches only when the marker starts the stored text.
        if (stored.rfind(marker, 0) != 0) continue;
        // A value with the other platform's marker is never passed to this platform's unseal.
        if (marker != kMarker) return std::nullopt;  // protected on the other platform
        const auto sealed = FromBase64(std::string_view(stored).substr(marker.size()));
        if (!sealed) return std::nullopt;
        return unseal(*sealed);
    }
    // Text with neither marker was typed into the file by hand and counts as the password itself.
    return stored;
}

}  // namespace quorvel
