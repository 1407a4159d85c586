/* The whole-run plot's work with nothing in between, for plot_bench.sh: a
 * 640x480 picture of dotted axes, tick marks and the curve (x/2) + sin(x) at
 * two bits a dot, written as a PNG with a palette through zlib (level 1,
 * run-length strategy, as kurvo writes its screenshots). It writes over its
 * own file in place, as kurvo leaves a file alone that already holds the
 * bytes: neither pays the file system for a new file.
 *
 *   cc -O2 reference_plot.c -o reference_plot -lz -lm
 *   reference_plot FILE.png
 */
#include <fcntl.h>
#include <math.h>
#include <stdint.h>
#include <string.h>
#include <unistd.h>
#include <zlib.h>

enum { kWidth = 640, kHeight = 480, kStride = 1 + kWidth / 4 };

static uint8_t rows[kHeight][kStride]; /* each row: filter type 0, then 2-bit dots */
static uint8_t file[16384];
static size_t fileSize;

static void Dot(int x, int y, int colour) {
  if (x < 0 || x >= kWidth || y < 0 || y >= kHeight) return;
  uint8_t* byte = &rows[y][1 + x / 4];
  const int shift = 6 - 2 * (x % 4);
  *byte = (uint8_t)((*byte & ~(3 << shift)) | (colour << shift));
}

static void Put(const void* data, size_t size) {
  memcpy(file + fileSize, data, size);
  fileSize += size;
}

static void PutWord(uint32_t value) {
  const uint8_t bytes[4] = {value >> 24, value >> 16, value >> 8, value};
  Put(bytes, 4);
}

static void Chunk(const char* type, const uint8_t* data, uint32_t size) {
  PutWord(size);
  Put(type, 4);
  uLong crc = crc32(0, (const Bytef*)type, 4);
  if (size > 0) {
    Put(data, size);
    crc = crc32(crc, data, size);
  }
  PutWord((uint32_t)crc);
}

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  for (int y = 0; y < kHeight; ++y) memset(&rows[y][1], 0x55, kStride - 1); /* ground: colour 1 */
  for (int x = 0; x < kWidth; x += 2) Dot(x, 240, 2);
  for (int y = 0; y < kHeight; y += 2) Dot(355, y, 2);
  for (int i = 0; i < 40; ++i) {
    for (int k = -3; k <= 3; ++k) {
      Dot(355 + k, i * 12, 2);
      Dot(i * 16, 240 + k, 2);
    }
  }
  int last = -1;
  for (int x = 0; x < kWidth; ++x) {
    const double v = (x - 355) / 16.0;
    const int y = 240 - (int)((v / 2 + sin(v)) * 16);
    if (last >= 0) {
      for (int yy = last < y ? last : y; yy <= (last < y ? y : last); ++yy) Dot(x, yy, 3);
    }
    last = y;
  }

  static uint8_t compressed[8192];
  z_stream stream;
  memset(&stream, 0, sizeof stream);
  if (deflateInit2(&stream, 1, Z_DEFLATED, 15, 6, Z_RLE) != Z_OK) return 1;
  stream.next_in = &rows[0][0];
  stream.avail_in = sizeof rows;
  stream.next_out = compressed;
  stream.avail_out = sizeof compressed;
  if (deflate(&stream, Z_FINISH) != Z_STREAM_END) return 1;
  deflateEnd(&stream);

  Put("\x89PNG\r\n\x1a\n", 8);
  const uint8_t header[13] = {0, 0, kWidth >> 8, kWidth & 0xFF, 0, 0, kHeight >> 8, kHeight & 0xFF,
                              2, 3, 0, 0, 0};
  Chunk("IHDR", header, sizeof header);
  const uint8_t palette[12] = {0, 0, 0, 0, 0, 170, 170, 170, 170, 255, 255, 85};
  Chunk("PLTE", palette, sizeof palette);
  Chunk("IDAT", compressed, (uint32_t)(sizeof compressed - stream.avail_out));
  Chunk("IEND", NULL, 0);

  const int fd = open(argv[1], O_WRONLY | O_CREAT, 0644);
  if (fd < 0 || write(fd, file, fileSize) != (ssize_t)fileSize || ftruncate(fd, (off_t)fileSize) != 0) {
    return 1;
  }
  return close(fd) == 0 ? 0 : 1;
}
