/* kv_window_shot: saves what a window (or the whole screen) shows as a PNG
 * file, for the display checks, which look at the browser's window several
 * times a second while they wait for it to settle.
 *
 *   kv_window_shot -window ID|root [-crop WxH+X+Y] [+repage] OUT.png
 *
 * The arguments are those of ImageMagick's import that the checks use, and
 * the picture is the same: the window's own pixels (those of its children
 * included), the part of the window off the screen left out, the crop
 * taken from what remains. import takes about a fifth of a second of
 * processor time for each look, most of it its own start and its pixel by
 * pixel conversion; this takes a few milliseconds. It reads one rectangle
 * with one request and grabs nothing, so a window that goes as it looks
 * ends it with an error rather than holding the server.
 *
 * Status 0 on success; 1, with the reason on standard error, when the
 * window cannot be read (gone, unmapped, wholly off the screen) or the
 * file cannot be written; 2 on bad arguments. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const char* usage =
    "usage: kv_window_shot -window ID|root [-crop WxH+X+Y] [+repage] OUT.png\n";

/* The first X error a request caused; the default handler would end the
 * program without a word of which look failed. */
static int x_error_code = 0;
static int note_x_error(Display* display, XErrorEvent* event)
{
  (void)display;
  if (x_error_code == 0)
    x_error_code = event->error_code;
  return 0;
}

struct rect
{
  int x, y, width, height;
};

/* The part of A inside B; empty (width or height 0) when none is. */
static struct rect intersection(struct rect a, struct rect b)
{
  int x0 = a.x > b.x ? a.x : b.x, y0 = a.y > b.y ? a.y : b.y;
  int x1 = a.x + a.width < b.x + b.width ? a.x + a.width : b.x + b.width;
  int y1 = a.y + a.height < b.y + b.height ? a.y + a.height : b.y + b.height;
  struct rect r = {x0, y0, x1 > x0 ? x1 - x0 : 0, y1 > y0 ? y1 - y0 : 0};
  return r;
}

static int parse_crop(const char* text, struct rect* crop)
{
  char sx, sy;
  int n = 0;
  if (sscanf(text, "%dx%d%c%d%c%d%n", &crop->width, &crop->height, &sx, &crop->x, &sy, &crop->y,
             &n) != 6 ||
      text[n] != '\0' || (sx != '+' && sx != '-') || (sy != '+' && sy != '-') || crop->width <= 0 ||
      crop->height <= 0)
    return 0;
  if (sx == '-')
    crop->x = -crop->x;
  if (sy == '-')
    crop->y = -crop->y;
  return 1;
}

/* How far a channel's mask lies from bit 0, and how many bits it holds. */
static void mask_layout(unsigned long mask, int* shift, int* bits)
{
  *shift = 0;
  *bits = 0;
  if (mask == 0)
    return;
  while (!(mask & 1)) {
    mask >>= 1;
    ++*shift;
  }
  while (mask & 1) {
    mask >>= 1;
    ++*bits;
  }
}

static unsigned char channel(unsigned long pixel, int shift, int bits)
{
  unsigned long value = (pixel >> shift) & ((1UL << bits) - 1);
  return bits >= 8 ? (unsigned char)(value >> (bits - 8))
                   : (unsigned char)(value * 255 / ((1UL << bits) - 1));
}

static int write_png(const char* path, XImage* image, const Visual* visual)
{
  int shift[3], bits[3];
  mask_layout(visual->red_mask, &shift[0], &bits[0]);
  mask_layout(visual->green_mask, &shift[1], &bits[1]);
  mask_layout(visual->blue_mask, &shift[2], &bits[2]);
  for (int c = 0; c < 3; ++c)
    if (bits[c] == 0) {
      fprintf(stderr, "kv_window_shot: the screen's visual has no colour masks\n");
      return 0;
    }
  FILE* file = fopen(path, "wb");
  if (!file) {
    perror(path);
    return 0;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
  png_infop info = png ? png_create_info_struct(png) : NULL;
  unsigned char* row = malloc((size_t)image->width * 3);
  /* volatile: it is set again after the longjmp of a write error. */
  volatile int ok = png && info && row;
  if (ok && setjmp(png_jmpbuf(png)))
    ok = 0;
  if (ok) {
    png_init_io(png, file);
    /* The checks read every look once or twice, then drop it: the fastest
     * compression. */
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, (png_uint_32)image->width, (png_uint_32)image->height, 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image->height; ++y) {
      for (int x = 0; x < image->width; ++x) {
        unsigned long pixel = XGetPixel(image, x, y);
        for (int c = 0; c < 3; ++c)
          row[x * 3 + c] = channel(pixel, shift[c], bits[c]);
      }
      png_write_row(png, row);
    }
    png_write_end(png, NULL);
  }
  png_destroy_write_struct(&png, &info);
  free(row);
  if (fclose(file) != 0)
    ok = 0;
  if (!ok)
    fprintf(stderr, "kv_window_shot: %s could not be written\n", path);
  return ok;
}

int main(int argc, char** argv)
{
  const char *window_arg = NULL, *out = NULL;
  struct rect crop = {0, 0, 0, 0};
  int cropped = 0;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
      fputs(usage, stdout);
      return 0;
    } else if (strcmp(argv[i], "-window") == 0 && i + 1 < argc) {
      window_arg = argv[++i];
    } else if (strcmp(argv[i], "-crop") == 0 && i + 1 < argc) {
      if (!parse_crop(argv[++i], &crop)) {
        fprintf(stderr, "kv_window_shot: bad crop %s\n%s", argv[i], usage);
        return 2;
      }
      cropped = 1;
    } else if (strcmp(argv[i], "+repage") == 0) {
      /* The PNG file keeps no page offset either way. */
    } else if (argv[i][0] != '-' && out == NULL) {
      out = argv[i];
    } else {
      fprintf(stderr, "kv_window_shot: unexpected argument %s\n%s", argv[i], usage);
      return 2;
    }
  }
  if (!window_arg || !out) {
    fputs(usage, stderr);
    return 2;
  }

  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "kv_window_shot: no display\n");
    return 1;
  }
  XSetErrorHandler(note_x_error);
  Window root = DefaultRootWindow(display);
  Window window = root;
  if (strcmp(window_arg, "root") != 0) {
    char* end = NULL;
    window = (Window)strtoul(window_arg, &end, 0);
    if (*window_arg == '\0' || *end != '\0' || window == 0) {
      fprintf(stderr, "kv_window_shot: bad window %s\n%s", window_arg, usage);
      return 2;
    }
  }

  XWindowAttributes attributes, root_attributes;
  Window child;
  int at_x = 0, at_y = 0;
  if (!XGetWindowAttributes(display, window, &attributes) || x_error_code ||
      !XGetWindowAttributes(display, root, &root_attributes) ||
      !XTranslateCoordinates(display, window, root, 0, 0, &at_x, &at_y, &child) || x_error_code) {
    fprintf(stderr, "kv_window_shot: window %s is gone\n", window_arg);
    return 1;
  }
  if (attributes.map_state != IsViewable) {
    fprintf(stderr, "kv_window_shot: window %s is not shown\n", window_arg);
    return 1;
  }
  /* What the screen shows of the window, in the window's coordinates. */
  struct rect whole = {0, 0, attributes.width, attributes.height};
  struct rect screen = {-at_x, -at_y, root_attributes.width, root_attributes.height};
  struct rect shown = intersection(whole, screen);
  struct rect area = shown;
  if (cropped) {
    struct rect wanted = {shown.x + crop.x, shown.y + crop.y, crop.width, crop.height};
    area = intersection(wanted, shown);
  }
  if (area.width == 0 || area.height == 0) {
    fprintf(stderr, "kv_window_shot: nothing of window %s is on the screen%s\n", window_arg,
            cropped ? " inside the crop" : "");
    return 1;
  }

  XImage* image = XGetImage(display, window, area.x, area.y, (unsigned)area.width,
                            (unsigned)area.height, AllPlanes, ZPixmap);
  XSync(display, False);
  if (!image || x_error_code) {
    fprintf(stderr, "kv_window_shot: window %s could not be read (X error %d)\n", window_arg,
            x_error_code);
    return 1;
  }
  int ok = write_png(out, image, attributes.visual);
  XDestroyImage(image);
  XCloseDisplay(display);
  return ok ? 0 : 1;
}
