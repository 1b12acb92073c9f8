/* kv_image_diff: how many pixels of two PNG pictures of one size differ by
 * more than a colour distance, for the display checks, which compare a look
 * at the window with the one before (or with a reference) several times a
 * second while they wait.
 *
 *   kv_image_diff -fuzz P% A.png B.png
 *
 * Prints the count, as ImageMagick's `compare -metric AE -fuzz P%` prints
 * it, and with its measure: two pixels differ when their red, green or
 * blue values, on ImageMagick's 16-bit scale, differ by more than P
 * percent of the scale's full value. Alpha is not looked at: every picture
 * compared is opaque. compare takes a tenth to a fifth of a second
 * of processor time for each comparison of a window; this takes a few
 * milliseconds.
 *
 * Status 0 with the count; 1, with the reason on standard error, when a
 * file cannot be read or the sizes differ; 2 on bad arguments. */
#include <png.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const char* usage = "usage: kv_image_diff -fuzz P% A.png B.png\n";

struct picture
{
  png_uint_32 width, height;
  unsigned char* rgb; /* 3 bytes a pixel, rows one after the other */
};

/* Reads PATH as 8-bit RGB, whatever its colour type and depth. */
static int read_png(const char* path, struct picture* picture)
{
  picture->rgb = NULL;
  FILE* file = fopen(path, "rb");
  if (!file) {
    perror(path);
    return 0;
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
  png_infop info = png ? png_create_info_struct(png) : NULL;
  /* volatile: set after the setjmp, and read again after the longjmp of a
   * read error. */
  png_bytep* volatile rows = NULL;
  volatile int ok = png && info;
  if (ok && setjmp(png_jmpbuf(png)))
    ok = 0;
  if (ok) {
    png_init_io(png, file);
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    png_read_update_info(png, info);
    picture->width = png_get_image_width(png, info);
    picture->height = png_get_image_height(png, info);
    size_t row_bytes = png_get_rowbytes(png, info);
    if (row_bytes != (size_t)picture->width * 3)
      png_error(png, "not 8-bit RGB after expansion");
    picture->rgb = malloc(row_bytes * picture->height);
    rows = malloc(sizeof *rows * picture->height);
    if (!picture->rgb || !rows)
      png_error(png, "out of memory");
    for (png_uint_32 y = 0; y < picture->height; ++y)
      rows[y] = picture->rgb + y * row_bytes;
    png_read_image(png, rows);
    png_read_end(png, NULL);
  }
  png_destroy_read_struct(&png, &info, NULL);
  free(rows);
  fclose(file);
  if (!ok) {
    fprintf(stderr, "kv_image_diff: %s could not be read\n", path);
    free(picture->rgb);
    picture->rgb = NULL;
  }
  return ok;
}

int main(int argc, char** argv)
{
  if (argc == 2 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0)) {
    fputs(usage, stdout);
    return 0;
  }
  char* end = NULL;
  double percent = argc == 5 && strcmp(argv[1], "-fuzz") == 0 ? strtod(argv[2], &end) : -1;
  if (percent < 0 || percent > 100 || !end || strcmp(end, "%") != 0) {
    fputs(usage, stderr);
    return 2;
  }
  struct picture a, b;
  if (!read_png(argv[3], &a))
    return 1;
  if (!read_png(argv[4], &b))
    return 1;
  if (a.width != b.width || a.height != b.height) {
    fprintf(stderr, "kv_image_diff: the sizes differ (%ux%u, %ux%u)\n", (unsigned)a.width,
            (unsigned)a.height, (unsigned)b.width, (unsigned)b.height);
    return 1;
  }
  /* An 8-bit value v is v * 257 on the 16-bit scale. */
  double limit = percent / 100.0 * 65535.0 / 257.0;
  size_t differing = 0, values = (size_t)a.width * a.height * 3;
  for (size_t i = 0; i < values; i += 3) {
    int most = 0;
    for (size_t c = i; c < i + 3; ++c) {
      int d = abs(a.rgb[c] - b.rgb[c]);
      if (d > most)
        most = d;
    }
    if ((double)most > limit)
      ++differing;
  }
  printf("%zu\n", differing);
  free(a.rgb);
  free(b.rgb);
  return 0;
}
