/* Inflates one part of a zip archive with ISA-L and discards the output: the
 * decompression floor a converter of that part cannot beat. The CRC-32 of the
 * output is computed on the way (as the converter checks it) and printed with
 * the inflated size, so a wrong result cannot pass for a fast one.
 *
 * Usage: isal_inflate_part ARCHIVE PART
 * Only what the benchmark workbooks need: no zip64, deflate or stored parts. */
#include <fcntl.h>
#include <isa-l/igzip_lib.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

static uint32_t le32(const unsigned char *p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }
static uint16_t le16(const unsigned char *p) { return (uint16_t)(p[0] | p[1] << 8); }

static int die(const char *message) {
    fprintf(stderr, "isal_inflate_part: %s\n", message);
    return 1;
}

int main(int argc, char **argv) {
    if (argc != 3) return die("usage: isal_inflate_part ARCHIVE PART");
    int fd = open(argv[1], O_RDONLY);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || st.st_size < 22) return die("cannot open the archive");
    size_t size = (size_t)st.st_size;
    const unsigned char *zip = mmap(NULL, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (zip == MAP_FAILED) return die("cannot map the archive");

    /* The end-of-central-directory record is the last thing in the file,
     * followed only by a comment of at most 64 KiB. */
    size_t eocd = size - 22;
    while (le32(zip + eocd) != 0x06054b50) {
        if (eocd == 0 || size - eocd > 22 + 65535) return die("no end of central directory");
        --eocd;
    }
    size_t entry = le32(zip + eocd + 16);
    unsigned entries = le16(zip + eocd + 10);
    size_t name_length = strlen(argv[2]);
    for (unsigned i = 0; i < entries; ++i) {
        if (entry + 46 > size || le32(zip + entry) != 0x02014b50) return die("bad central directory");
        unsigned method = le16(zip + entry + 10);
        uint32_t compressed = le32(zip + entry + 20);
        unsigned n = le16(zip + entry + 28), extra = le16(zip + entry + 30), comment = le16(zip + entry + 32);
        size_t local = le32(zip + entry + 42);
        if (n == name_length && memcmp(zip + entry + 46, argv[2], n) == 0) {
            if (local + 30 > size) return die("bad local header");
            size_t data = local + 30 + le16(zip + local + 26) + le16(zip + local + 28);
            if (data + compressed > size) return die("part runs past the end");
            static unsigned char out[1 << 18];
            uint64_t total = 0;
            uint32_t crc = 0;
            if (method == 0) {
                total = compressed;
            } else if (method == 8) {
                struct inflate_state state;
                isal_inflate_init(&state);
                state.crc_flag = ISAL_GZIP_NO_HDR;
                state.next_in = (uint8_t *)(zip + data);
                state.avail_in = compressed;
                while (state.block_state != ISAL_BLOCK_FINISH) {
                    state.next_out = out;
                    state.avail_out = sizeof out;
                    if (isal_inflate(&state) != ISAL_DECOMP_OK) return die("corrupt deflate data");
                    if (state.avail_out == sizeof out && state.avail_in == 0 &&
                        state.block_state != ISAL_BLOCK_FINISH) return die("truncated deflate data");
                }
                total = state.total_out;
                crc = state.crc;
            } else {
                return die("unsupported compression method");
            }
            printf("%s: %llu bytes, crc32 %08x\n", argv[2], (unsigned long long)total, crc);
            return 0;
        }
        entry += 46 + n + extra + comment;
    }
    return die("part not found");
}
