/* The floor of reading a workbook: every part of a ZIP archive (or the parts named) inflated with
 * libdeflate into one buffer that is reused, its CRC-32 checked, nothing written but one line of
 * counts. With --deflate LEVEL each inflated part is deflated again at that libdeflate level, the
 * floor of writing the same parts.
 *
 *   inflate_parts [--deflate LEVEL] ARCHIVE [PART ...]
 *
 * Prints "PARTS parts, IN bytes read, OUT bytes inflated" (and ", Z bytes deflated"); exits 1 with
 * a message on stderr on any archive it cannot read. The archive is untrusted: every offset, length
 * and count is checked against the mapped file before use, and a part's stated size is held to what
 * deflate can make of its compressed bytes before any room is made for it.
 */
#include <errno.h>
#include <fcntl.h>
#include <libdeflate.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

enum {
    kEndSize = 22,          /* end of central directory record without its comment */
    kCentralSize = 46,      /* central directory header without name, extra field and comment */
    kLocalSize = 30,        /* local file header without name and extra field */
    kMaxComment = 0xFFFF,
    kMaxRatio = 1032        /* deflate makes at most about 1032 bytes of one */
};

static const char* archive_name = "";

static void fail(const char* format, ...) {
    va_list args;
    va_start(args, format);
    fprintf(stderr, "inflate_parts: %s: ", archive_name);
    vfprintf(stderr, format, args);
    fputc('\n', stderr);
    va_end(args);
    exit(1);
}

static uint32_t get16(const unsigned char* p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8; }
static uint32_t get32(const unsigned char* p) { return get16(p) | get16(p + 2) << 16; }

/* The end record: the last signature whose comment reaches exactly to the end of the file. */
static size_t find_end(const unsigned char* data, size_t size) {
    if (size < kEndSize) fail("too short for a ZIP archive (%zu bytes)", size);
    const size_t lowest = size - kEndSize > kMaxComment ? size - kEndSize - kMaxComment : 0;
    for (size_t at = size - kEndSize + 1; at-- > lowest;) {
        if (get32(data + at) == 0x06054b50 && at + kEndSize + get16(data + at + 20) == size) return at;
    }
    fail("no end of central directory record");
    return 0;
}

static int wanted(const unsigned char* name, size_t length, char** names, int count) {
    if (count == 0) return 1;
    for (int i = 0; i < count; ++i) {
        if (strlen(names[i]) == length && memcmp(names[i], name, length) == 0) return 1;
    }
    return 0;
}

/* Room of at least `size` bytes in *buffer, grown (never shrunk) and kept across parts. */
static unsigned char* reserve(unsigned char** buffer, size_t* capacity, size_t size) {
    if (size > *capacity) {
        free(*buffer);
        *buffer = malloc(size ? size : 1);
        if (*buffer == NULL) fail("no memory for %zu bytes", size);
        *capacity = size;
    }
    return *buffer;
}

int main(int argc, char** argv) {
    int level = -1, arg = 1;
    if (argc > 2 && strcmp(argv[1], "--deflate") == 0) {
        char* end = NULL;
        const long value = strtol(argv[2], &end, 10);
        if (*argv[2] == '\0' || *end != '\0' || value < 0 || value > 12) {
            fprintf(stderr, "inflate_parts: --deflate takes a level from 0 to 12\n");
            return 2;
        }
        level = (int)value;
        arg = 3;
    }
    if (arg >= argc) {
        fprintf(stderr, "usage: inflate_parts [--deflate LEVEL] ARCHIVE [PART ...]\n");
        return 2;
    }
    archive_name = argv[arg];
    char** names = argv + arg + 1;
    const int name_count = argc - arg - 1;

    const int fd = open(archive_name, O_RDONLY);
    if (fd < 0) fail("%s", strerror(errno));
    struct stat st;
    if (fstat(fd, &st) != 0) fail("%s", strerror(errno));
    if (!S_ISREG(st.st_mode)) fail("not a regular file");
    const size_t size = (size_t)st.st_size;
    if (size < kEndSize) fail("too short for a ZIP archive (%zu bytes)", size);
    const unsigned char* data = mmap(NULL, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (data == MAP_FAILED) fail("%s", strerror(errno));
    close(fd);

    const size_t end = find_end(data, size);
    const unsigned char* e = data + end;
    const uint32_t entries = get16(e + 10), directory_size = get32(e + 12), directory_at = get32(e + 16);
    if (get16(e + 4) != 0 || get16(e + 6) != 0 || get16(e + 8) != entries)
        fail("archives split over several disks are not read");
    if (entries == 0xFFFF || directory_size == 0xFFFFFFFFu || directory_at == 0xFFFFFFFFu)
        fail("ZIP64 archives are not read");
    if (directory_at > end || directory_size > end - directory_at)
        fail("the central directory (%u bytes at %u) lies outside the archive", directory_size, directory_at);

    struct libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
    struct libdeflate_compressor* deflater = level >= 0 ? libdeflate_alloc_compressor(level) : NULL;
    if (inflater == NULL || (level >= 0 && deflater == NULL)) fail("no memory for libdeflate");
    unsigned char *plain = NULL, *packed = NULL;
    size_t plain_capacity = 0, packed_capacity = 0;
    unsigned long long parts = 0, read_bytes = 0, inflated = 0, deflated = 0;

    size_t at = directory_at;
    const size_t directory_end = (size_t)directory_at + directory_size;
    for (uint32_t i = 0; i < entries; ++i) {
        if (directory_end - at < kCentralSize || get32(data + at) != 0x02014b50)
            fail("central directory entry %u is cut short or has no signature", i);
        const unsigned char* c = data + at;
        const uint32_t flags = get16(c + 8), method = get16(c + 10), crc = get32(c + 16);
        const uint32_t packed_size = get32(c + 20), plain_size = get32(c + 24);
        const uint32_t name_length = get16(c + 28);
        const size_t header = (size_t)kCentralSize + name_length + get16(c + 30) + get16(c + 32);
        const uint32_t local_at = get32(c + 42);
        if (directory_end - at < header) fail("central directory entry %u runs past the directory", i);
        const unsigned char* name = c + kCentralSize;
        at += header;
        if (!wanted(name, name_length, names, name_count)) continue;
        if (packed_size == 0xFFFFFFFFu || plain_size == 0xFFFFFFFFu || local_at == 0xFFFFFFFFu)
            fail("part %.*s has ZIP64 sizes, which are not read", (int)name_length, name);
        if (flags & 1u) fail("part %.*s is encrypted", (int)name_length, name);
        if (local_at > directory_at || directory_at - local_at < kLocalSize || get32(data + local_at) != 0x04034b50)
            fail("part %.*s has no local header at %u", (int)name_length, name, local_at);
        const size_t start = (size_t)local_at + kLocalSize + get16(data + local_at + 26) + get16(data + local_at + 28);
        if (start > directory_at || packed_size > directory_at - start)
            fail("part %.*s (%u bytes at %zu) runs past the central directory", (int)name_length, name,
                 packed_size, start);
        const unsigned char* in = data + start;
        const unsigned char* out;
        if (method == 0) {
            if (packed_size != plain_size)
                fail("stored part %.*s states %u bytes but holds %u", (int)name_length, name, plain_size, packed_size);
            out = in;
        } else if (method == 8) {
            if ((uint64_t)plain_size > (uint64_t)packed_size * kMaxRatio + 64)
                fail("part %.*s states %u bytes, more than %u compressed bytes can make", (int)name_length, name,
                     plain_size, packed_size);
            unsigned char* room = reserve(&plain, &plain_capacity, plain_size);
            size_t got = 0;
            const enum libdeflate_result rc =
                libdeflate_deflate_decompress(inflater, in, packed_size, room, plain_size, &got);
            if (rc != LIBDEFLATE_SUCCESS || got != plain_size)
                fail("part %.*s does not inflate to its stated %u bytes", (int)name_length, name, plain_size);
            out = room;
        } else {
            fail("part %.*s uses compression method %u, not stored or deflate", (int)name_length, name, method);
            return 1;
        }
        if (libdeflate_crc32(0, out, plain_size) != crc)
            fail("part %.*s fails its CRC-32 check", (int)name_length, name);
        if (deflater != NULL) {
            const size_t bound = libdeflate_deflate_compress_bound(deflater, plain_size);
            unsigned char* room = reserve(&packed, &packed_capacity, bound);
            const size_t made = libdeflate_deflate_compress(deflater, out, plain_size, room, bound);
            if (made == 0 && plain_size != 0) fail("part %.*s does not deflate", (int)name_length, name);
            deflated += made;
        }
        ++parts;
        read_bytes += packed_size;
        inflated += plain_size;
    }
    if (name_count > 0 && parts != (unsigned long long)name_count)
        fail("%llu of the %d parts named are in the archive", parts, name_count);

    printf("%llu parts, %llu bytes read, %llu bytes inflated", parts, read_bytes, inflated);
    if (deflater != NULL) printf(", %llu bytes deflated", deflated);
    printf("\n");
    free(plain);
    free(packed);
    libdeflate_free_decompressor(inflater);
    if (deflater != NULL) libdeflate_free_compressor(deflater);
    munmap((void*)data, size);
    return 0;
}
