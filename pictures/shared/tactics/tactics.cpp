// The Tactics picture scrambling: recognising a scrambled JPEG and undoing the key.
#include "tactics.h"

bool is_scrambled_jpeg(bytestream& s) {
    if (s.size() < 16) return false;
    s.seek(0, SEEK_FROM_START);
    return s.read_u32le() == TACTICS_SCRAMBLED_JFIF_START;
}

void tactics_unscramble(uint8_t* data, uint32_t n) {
    for (uint32_t chunk = 0; chunk < n; chunk += TACTICS_CHUNK_SIZE) {
        uint32_t length = n - chunk < TACTICS_CHUNK_SIZE ? n - chunk : TACTICS_CHUNK_SIZE;
        for (uint32_t d = 0; d < length; d++) data[chunk + d] ^= TACTICS_KEY[d % TACTICS_KEY_LENGTH];
    }
}
