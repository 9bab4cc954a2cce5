#pragma once
// Workbook streams protected with the password spreadsheet programs use when a workbook has no
// opening password of its own ("VelvetSweatshop", e.g. a workbook whose structure is protected):
// XOR obfuscation (BIFF5 and BIFF8), RC4 with an MD5-derived key and CryptoAPI RC4 with a
// SHA-1-derived key (BIFF8). Any other password stays unreadable.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

enum class TBiffCipherLayout {
    bclBiff5,  // FILEPASS holds the XOR key and verifier only
    bclBiff8,  // FILEPASS starts with the encryption type (0 XOR, 1 RC4)
};

// `stream` is a whole workbook stream; the record whose header starts at `filePassAt` is FILEPASS.
// When that record names a method this reader knows and the default password opens it, every
// record after it is decrypted in place and the answer is true; record headers and the bytes that
// are written in the clear (BOF, FILEPASS, INTERFACEHDR, FILELOCK, USREXCL, RRDINFO, RRDHEAD and
// BOUNDSHEET's stream position) are left as they are. Otherwise the stream is unchanged and the
// answer is false. Every size read from the record is checked against the record and the stream.
bool DecryptWithDefaultPassword(std::string& stream, size_t filePassAt, TBiffCipherLayout layout);

// The 16-bit verifier of a password for XOR obfuscation (the same hash guards sheet protection);
// `password` holds one byte per character, at most 15.
uint16_t XorPasswordVerifier(std::string_view password);
