#include "formats/xls/biff_decrypt.h"

#include <nettle/arcfour.h>
#include <nettle/md5.h>
#include <nettle/sha1.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

namespace {

constexpr std::u16string_view kDefaultPassword = u"VelvetSweatshop";

// Records written in the clear, and BOUNDSHEET whose first 4 bytes (the substream's position)
// are too.
constexpr uint16_t kBOF = 0x0809, kFilePass = 0x002F, kInterfaceHdr = 0x00E1, kFileLock = 0x0195,
                   kUsrExcl = 0x0194, kRRDInfo = 0x0196, kRRDHead = 0x0138, kBoundSheet = 0x0085;

// RC4 keys change every 1024 bytes of the stream.
constexpr size_t kBlockSize = 1024;

uint16_t Get16(std::string_view s, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | (static_cast<uint8_t>(s[at + 1]) << 8));
}
uint32_t Get32(std::string_view s, size_t at) {
    return static_cast<uint32_t>(Get16(s, at)) | (static_cast<uint32_t>(Get16(s, at + 2)) << 16);
}
const uint8_t* Bytes(std::string_view s, size_t at) { return reinterpret_cast<const uint8_t*>(s.data() + at); }

// The password as the hashes take it: UTF-16LE without a terminator.
std::array<uint8_t, 2 * kDefaultPassword.size()> PasswordUtf16() {
    std::array<uint8_t, 2 * kDefaultPassword.size()> out{};
    for (size_t i = 0; i < kDefaultPassword.size(); ++i) {
        out[2 * i] = static_cast<uint8_t>(kDefaultPassword[i] & 0xFF);
        out[2 * i + 1] = static_cast<uint8_t>(kDefaultPassword[i] >> 8);
    }
    return out;
}

void LittleEndian32(uint32_t v, uint8_t* out) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
}

// ---------------------------------------------------------------------------------------------
// XOR obfuscation

// The password as the XOR method takes it: one byte per character (the low byte, or the high
// byte when the low one is zero), at most 15.
std::string XorPasswordBytes() {
    std::string out;
    for (char16_t c : kDefaultPassword.substr(0, 15))
        out.push_back(static_cast<char>((c & 0xFF) != 0 ? (c & 0xFF) : (c >> 8)));
    return out;
}

uint16_t XorKey(std::string_view password) {
    static constexpr uint16_t kInitialCode[15] = {0xE1F0, 0x1D0F, 0xCC9C, 0x84C0, 0x110C, 0x0E10, 0xF1CE, 0x313E,
                                                  0x1872, 0xE139, 0xD40F, 0x84F9, 0x280C, 0xA96A, 0x4EC3};
    static constexpr uint16_t kXorMatrix[105] = {
        0xAEFC, 0x4DD9, 0x9BB2, 0x2745, 0x4E8A, 0x9D14, 0x2A09, 0x7B61, 0xF6C2, 0xFDA5, 0xEB6B, 0xC6F7, 0x9DCF, 0x2BBF,
        0x4563, 0x8AC6, 0x05AD, 0x0B5A, 0x16B4, 0x2D68, 0x5AD0, 0x0375, 0x06EA, 0x0DD4, 0x1BA8, 0x3750, 0x6EA0, 0xDD40,
        0xD849, 0xA0B3, 0x5147, 0xA28E, 0x553D, 0xAA7A, 0x44D5, 0x6F45, 0xDE8A, 0xAD35, 0x4A4B, 0x9496, 0x390D, 0x721A,
        0xEB23, 0xC667, 0x9CEF, 0x29FF, 0x53FE, 0xA7FC, 0x5FD9, 0x47D3, 0x8FA6, 0x0F6D, 0x1EDA, 0x3DB4, 0x7B68, 0xF6D0,
        0xB861, 0x60E3, 0xC1C6, 0x93AD, 0x377B, 0x6EF6, 0xDDEC, 0x45A0, 0x8B40, 0x06A1, 0x0D42, 0x1A84, 0x3508, 0x6A10,
        0xAA51, 0x4483, 0x8906, 0x022D, 0x045A, 0x08B4, 0x1168, 0x76B4, 0xED68, 0xCAF1, 0x85C3, 0x1BA7, 0x374E, 0x6E9C,
        0x3730, 0x6E60, 0xDCC0, 0xA9A1, 0x4363, 0x86C6, 0x1DAD, 0x3331, 0x6662, 0xCCC4, 0x89A9, 0x0373, 0x06E6, 0x0DCC,
        0x1021, 0x2042, 0x4084, 0x8108, 0x1231, 0x2462, 0x48C4};
    if (password.empty() || password.size() > 15) return 0;
    uint16_t key = kInitialCode[password.size() - 1];
    size_t element = 104;
    for (size_t i = password.size(); i-- > 0;) {
        uint8_t c = static_cast<uint8_t>(password[i]);
        for (int bit = 0; bit < 7; ++bit, --element) {
            if (c & 0x40) key ^= kXorMatrix[element];
            c = static_cast<uint8_t>(c << 1);
        }
    }
    return key;
}

uint8_t RotateRight(uint8_t v, int n) { return static_cast<uint8_t>((v >> n) | (v << (8 - n))); }

// The 16 bytes the data is XORed with: the password bytes, then the padding bytes, each XORed with
// the low (even index) or high (odd index) byte of the key and rotated right by one bit.
std::array<uint8_t, 16> XorArray(std::string_view password) {
    static constexpr uint8_t kPad[15] = {0xBB, 0xFF, 0xFF, 0xBA, 0xFF, 0xFF, 0xB9, 0x80,
                                         0x00, 0xBE, 0x0F, 0x00, 0xBF, 0x0F, 0x00};
    const uint16_t key = XorKey(password);
    std::array<uint8_t, 16> out{};
    for (size_t i = 0; i < out.size(); ++i) {
        const uint8_t source = i < password.size() ? static_cast<uint8_t>(password[i]) : kPad[i - password.size()];
        const uint8_t keyByte = static_cast<uint8_t>((i & 1) != 0 ? key >> 8 : key & 0xFF);
        out[i] = RotateRight(static_cast<uint8_t>(source ^ keyByte), 1);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// RC4 with a key per 1024-byte block of the stream

class TBlockCipher {
public:
    enum TKind { bkRC4, bkCryptoApi };

    // RC4: `base` is the 5 bytes that stand for the password and salt. CryptoAPI: `base` is the
    // SHA-1 of salt and password and `keyBytes` the key length.
    TBlockCipher(TKind kind, const uint8_t* base, size_t baseSize, size_t keyBytes)
        : kind_(kind), baseSize_(baseSize), keyBytes_(keyBytes) {
        std::memcpy(base_, base, baseSize);
    }

    // Starts the keystream of a block at its first byte.
    void Rekey(uint32_t block) {
        uint8_t input[SHA1_DIGEST_SIZE + 4];
        std::memcpy(input, base_, baseSize_);
        LittleEndian32(block, input + baseSize_);
        uint8_t key[SHA1_DIGEST_SIZE] = {};
        size_t keySize;
        if (kind_ == bkRC4) {
            md5_ctx md5;
            md5_init(&md5);
            md5_update(&md5, baseSize_ + 4, input);
            md5_digest(&md5, MD5_DIGEST_SIZE, key);
            keySize = MD5_DIGEST_SIZE;
        } else {
            uint8_t digest[SHA1_DIGEST_SIZE];
            sha1_ctx sha1;
            sha1_init(&sha1);
            sha1_update(&sha1, baseSize_ + 4, input);
            sha1_digest(&sha1, SHA1_DIGEST_SIZE, digest);
            std::memcpy(key, digest, keyBytes_);
            // A 40-bit key is used as a 128-bit key whose last 88 bits are zero.
            keySize = keyBytes_ == 5 ? 16 : keyBytes_;
        }
        arcfour_set_key(&rc4_, keySize, key);
        block_ = block;
        at_ = static_cast<uint64_t>(block) * kBlockSize;
    }

    // Continues the keystream over `size` bytes.
    void Crypt(uint8_t* data, size_t size) {
        arcfour_crypt(&rc4_, size, data, data);
        at_ += size;
    }

    // Decrypts stream positions [from, to) in place. The keystream of the bytes between calls
    // (headers, bytes in the clear) is generated and dropped; a position behind the keystream
    // starts its block again.
    void Apply(uint8_t* stream, size_t from, size_t to) {
        while (from < to) {
            const uint64_t block = from / kBlockSize;
            if (block != block_ || at_ > from) Rekey(static_cast<uint32_t>(block));
            if (at_ < from) arcfour_crypt(&rc4_, static_cast<size_t>(from - at_), discard_, discard_);
            const size_t end = std::min<uint64_t>(to, (block + 1) * kBlockSize);
            arcfour_crypt(&rc4_, end - from, stream + from, stream + from);
            from = end;
            at_ = end;
        }
    }

private:
    TKind kind_;
    uint8_t base_[SHA1_DIGEST_SIZE];
    size_t baseSize_;
    size_t keyBytes_;
    arcfour_ctx rc4_{};
    uint8_t discard_[kBlockSize] = {};  // keystream generated for bytes in the clear
    uint64_t block_ = UINT64_MAX;
    uint64_t at_ = 0;
};

// Decrypts the verifier and the hash that follows it with the key of block 0; true when the
// hash of the verifier is that hash.
bool VerifierMatches(TBlockCipher& cipher, std::string_view verifier, std::string_view hash) {
    uint8_t plain[16];
    uint8_t plainHash[SHA1_DIGEST_SIZE];
    uint8_t digest[SHA1_DIGEST_SIZE];
    std::memcpy(plain, verifier.data(), sizeof plain);
    std::memcpy(plainHash, hash.data(), hash.size());
    cipher.Rekey(0);
    cipher.Crypt(plain, sizeof plain);
    cipher.Crypt(plainHash, hash.size());
    if (hash.size() == MD5_DIGEST_SIZE) {
        md5_ctx md5;
        md5_init(&md5);
        md5_update(&md5, sizeof plain, plain);
        md5_digest(&md5, MD5_DIGEST_SIZE, digest);
    } else {
        sha1_ctx sha1;
        sha1_init(&sha1);
        sha1_update(&sha1, sizeof plain, plain);
        sha1_digest(&sha1, SHA1_DIGEST_SIZE, digest);
    }
    return std::memcmp(digest, plainHash, hash.size()) == 0;
}

// RC4 with an MD5-derived key: the verifier block is salt 16, verifier 16, verifier hash 16.
bool OpenRC4(std::string_view info, std::optional<TBlockCipher>& cipher) {
    if (info.size() < 48) return false;
    const std::string_view salt = info.substr(0, 16);
    const auto password = PasswordUtf16();
    uint8_t hash[MD5_DIGEST_SIZE];
    md5_ctx md5;
    md5_init(&md5);
    md5_update(&md5, password.size(), password.data());
    md5_digest(&md5, MD5_DIGEST_SIZE, hash);
    // 16 times the first 5 bytes of the password's hash followed by the salt.
    md5_init(&md5);
    for (int i = 0; i < 16; ++i) {
        md5_update(&md5, 5, hash);
        md5_update(&md5, salt.size(), Bytes(salt, 0));
    }
    md5_digest(&md5, MD5_DIGEST_SIZE, hash);
    cipher.emplace(TBlockCipher::bkRC4, hash, 5, 16);
    return VerifierMatches(*cipher, info.substr(16, 16), info.substr(32, 16));
}

// CryptoAPI RC4: flags 4, header size 4, header (flags 4, size extra 4, algorithm 4, hash
// algorithm 4, key bits 4, provider type 4, reserved 8, provider name), then salt size 4 (16),
// salt 16, verifier 16, verifier hash size 4 (20), verifier hash 20.
bool OpenCryptoApi(std::string_view info, std::optional<TBlockCipher>& cipher) {
    if (info.size() < 8) return false;
    const uint32_t headerSize = Get32(info, 4);
    if (headerSize < 32 || headerSize > info.size() - 8) return false;
    const std::string_view header = info.substr(8, headerSize);
    const uint32_t algorithm = Get32(header, 8), hashAlgorithm = Get32(header, 12);
    uint32_t keyBits = Get32(header, 16);
    if (keyBits == 0) keyBits = 40;
    if ((algorithm != 0 && algorithm != 0x6801) || (hashAlgorithm != 0 && hashAlgorithm != 0x8004) ||
        keyBits < 40 || keyBits > 128 || keyBits % 8 != 0)
        return false;
    const std::string_view verifier = info.substr(8 + headerSize);
    if (verifier.size() < 60 || Get32(verifier, 0) != 16 || Get32(verifier, 36) != SHA1_DIGEST_SIZE) return false;
    const auto password = PasswordUtf16();
    uint8_t base[SHA1_DIGEST_SIZE];
    sha1_ctx sha1;
    sha1_init(&sha1);
    sha1_update(&sha1, 16, Bytes(verifier, 4));
    sha1_update(&sha1, password.size(), password.data());
    sha1_digest(&sha1, SHA1_DIGEST_SIZE, base);
    cipher.emplace(TBlockCipher::bkCryptoApi, base, SHA1_DIGEST_SIZE, keyBits / 8);
    return VerifierMatches(*cipher, verifier.substr(20, 16), verifier.substr(40, SHA1_DIGEST_SIZE));
}

bool InTheClear(uint16_t id) {
    switch (id) {
        case kBOF: case kFilePass: case kInterfaceHdr: case kFileLock: case kUsrExcl: case kRRDInfo: case kRRDHead:
            return true;
        default:
            return false;
    }
}

// Calls decrypt(from, to, recordSize) for the encrypted bytes of every record after `pos`. A last
// record cut short by the end of the stream is decrypted as far as it goes.
template <class Decrypt>
void ForEachEncryptedRange(std::string_view stream, size_t pos, Decrypt&& decrypt) {
    while (pos <= stream.size() && stream.size() - pos >= 4) {
        const uint16_t id = Get16(stream, pos);
        const uint16_t size = Get16(stream, pos + 2);
        const size_t data = pos + 4;
        const size_t end = std::min(data + size, stream.size());
        size_t clear = 0;
        if (InTheClear(id)) clear = size;
        else if (id == kBoundSheet) clear = 4;
        const size_t from = std::min(data + clear, end);
        if (from < end) decrypt(from, end, size);
        pos = end;
    }
}

}  // namespace

uint16_t XorPasswordVerifier(std::string_view password) {
    uint16_t verifier = 0;
    // The bytes are taken from the last to the first, then the length as if it were byte 0.
    auto mix = [&](uint8_t b) {
        const uint16_t high = (verifier & 0x4000) != 0 ? 1 : 0;
        verifier = static_cast<uint16_t>((high | ((verifier << 1) & 0x7FFF)) ^ b);
    };
    for (size_t i = password.size(); i-- > 0;) mix(static_cast<uint8_t>(password[i]));
    mix(static_cast<uint8_t>(password.size()));
    return static_cast<uint16_t>(verifier ^ 0xCE4B);
}

bool DecryptWithDefaultPassword(std::string& stream, size_t filePassAt, TBiffCipherLayout layout) {
    if (filePassAt > stream.size() || stream.size() - filePassAt < 4) return false;
    const std::string_view all(stream);
    const size_t recordSize = Get16(all, filePassAt + 2);
    if (recordSize > stream.size() - filePassAt - 4) return false;
    const std::string_view record = all.substr(filePassAt + 4, recordSize);
    const size_t after = filePassAt + 4 + recordSize;
    auto* bytes = reinterpret_cast<uint8_t*>(stream.data());

    // XOR obfuscation: BIFF5 holds key and verifier; BIFF8 has them after the type 0.
    size_t xorAt = SIZE_MAX;
    if (layout == TBiffCipherLayout::bclBiff5) xorAt = 0;
    else if (record.size() >= 2 && Get16(record, 0) == 0) xorAt = 2;
    if (xorAt != SIZE_MAX) {
        if (record.size() < xorAt + 4) return false;
        const std::string password = XorPasswordBytes();
        if (Get16(record, xorAt + 2) != XorPasswordVerifier(password)) return false;
        const std::array<uint8_t, 16> key = XorArray(password);
        ForEachEncryptedRange(all, after, [&](size_t from, size_t to, size_t size) {
            for (size_t p = from; p < to; ++p)
                bytes[p] = RotateRight(static_cast<uint8_t>(bytes[p] ^ key[(p + size) & 15]), 5);
        });
        return true;
    }

    // RC4: type 1, then the version (1.1 RC4 with an MD5-derived key; 2.2, 3.2 or 4.2 CryptoAPI).
    if (record.size() < 6 || Get16(record, 0) != 1) return false;
    const uint16_t major = Get16(record, 2), minor = Get16(record, 4);
    std::optional<TBlockCipher> cipher;
    bool opened = false;
    if (major == 1 && minor == 1) opened = OpenRC4(record.substr(6), cipher);
    else if (major >= 2 && major <= 4 && minor == 2) opened = OpenCryptoApi(record.substr(6), cipher);
    if (!opened) return false;
    ForEachEncryptedRange(all, after, [&](size_t from, size_t to, size_t) { cipher->Apply(bytes, from, to); });
    return true;
}
