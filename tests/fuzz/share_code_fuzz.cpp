// Share codes of any text, and of any bits under a right checksum of either version (the first byte
// says which: '!' version 1, '@' version 2):
// reading never fails but with a message, and a code that reads is written back to a code that
// reads as the same board.
#include <cstdlib>
#include <cstring>

#include "tests/fuzz/fuzz_support.h"
#include "wriggle_solver/share_code.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text = fuzz::Text(data, size);
    if (!text.empty() && (text[0] == '!' || text[0] == '@')) {
        // The rest as the bits of a body, sealed: past the checksum into the reading of the bits.
        static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
        std::string body;
        for (size_t i = 1; i < text.size(); ++i) {
            char c = text[i];
            body += c != 0 && std::strchr(kAlphabet, c) ? c : kAlphabet[static_cast<unsigned char>(c) % 64];
        }
        text = solver::SealShareCode(body, text[0] == '!' ? 1 : 2);
    }
    solver::ShareCodeRead read = solver::ReadShareCode(text);
    if (!read.level) {
        if (read.error.empty()) std::abort();
        return 0;
    }
    std::string error;
    std::optional<std::string> again = solver::WriteShareCode(*read.level, true, &error);
    if (!again) std::abort();
    solver::ShareCodeRead back = solver::ReadShareCode(*again);
    if (!back.level || back.hintsDropped) std::abort();
    const solver::Level &a = *read.level, &b = *back.level;
    if (a.width != b.width || a.height != b.height || !(a.worm == b.worm) || !(a.stones == b.stones) ||
        !(a.apples == b.apples) || !(a.thorns == b.thorns) || !(a.gears == b.gears) || !(a.exit == b.exit) ||
        !(a.others == b.others) || !(a.hints == b.hints))
        std::abort();
    return 0;
}
