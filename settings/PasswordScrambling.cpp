#include "PasswordScrambling.h"

#include "ScramblerKey.h"

#include <cstdint>

static_assert(sizeof(ScramblerKey) == 27, "the scrambler key has 26 characters");

namespace {

// Key character i serves password character i; a text longer than the key (never saved by
// the store) reuses the key from its start so that both directions stay inverse.
struct KeyCharacter {
    std::uint8_t bits;
    int quotient;
};

KeyCharacter KeyCharacterAt(std::size_t i) {
    const auto k = static_cast<signed char>(ScramblerKey[i % (sizeof(ScramblerKey) - 1)]);
    return {static_cast<std::uint8_t>(k), k / 20};
}

} // namespace

std::string ScramblePassword(const std::string& password) {
    std::string scrambled(password.size(), '\0');
    for (std::size_t i = 0; i < password.size(); ++i) {
        const KeyCharacter k = KeyCharacterAt(i);
        const auto shifted =
            static_cast<std::uint8_t>(static_cast<std::uint8_t>(password[i]) + 2 * i - k.quotient);
        scrambled[i] = static_cast<char>(shifted ^ k.bits);
    }
    return scrambled;
}

std::string UnscramblePassword(const std::string& scrambled) {
    std::string password(scrambled.size(), '\0');
    for (std::size_t i = 0; i < scrambled.size(); ++i) {
        const KeyCharacter k = KeyCharacterAt(i);
        const auto unmasked =
            static_cast<std::uint8_t>(static_cast<std::uint8_t>(scrambled[i]) ^ k.bits);
        password[i] = static_cast<char>(static_cast<std::uint8_t>(unmasked + k.quotient - 2 * i));
    }
    return password;
}
