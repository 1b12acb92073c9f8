"""Checks the program's image files with tools nobody here wrote.

render_tree writes TIFF, PDF and PICT: tiffinfo, pdfinfo and identify must
read them at the rendered size. ImageMagick makes PNG, TIFF, PICT and PSD
pictures: image_load must read each and write a PNG (RGB, no alpha) whose
pixels, decoded here with zlib and struct, equal ImageMagick's own decoding;
QuickTime images (written here) wrapping such a PNG and a JPEG read alike.
A one-page PDF of ours loads as the picture that was rendered. A PDF of a
thin line, written here, is drawn as vectors: at 4 times its size the line is
exactly 2 pixels of black, with no grey from scaling pixels up."""
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

from png_decode import decode_png  # beside this file (zlib and struct only)


def run(*args, **kw):
    return subprocess.run([str(a) for a in args], check=True, capture_output=True, text=True,
                          **kw).stdout


def read_png(path):
    """(width, height, colour type, the samples row by row as bytes)."""
    width, height, colour_type, _, rows = decode_png(path)
    return width, height, colour_type, b"".join(rows)


def check_rendered_files(render_tree, folder):
    for ext in ("tif", "pdf", "pct"):
        path = folder / f"render.{ext}"
        run(render_tree, "builtin:2", path, 96, 64)
    info = run("tiffinfo", folder / "render.tif")
    assert "Image Width: 96 Image Length: 64" in info, info
    assert "Samples/Pixel: 3" in info, info
    assert "Page size:       96 x 64 pts" in run("pdfinfo", folder / "render.pdf")
    assert run("identify", "-format", "%m %w %h", folder / "render.pct") == "PICT 96 64"


def write_qtif(path, encoded, codec, width, height):
    """A QuickTime image: the 86-byte image description atom ('idsc'), then
    the encoded picture in the image data atom ('idat')."""
    description = struct.pack(">I4s6xHHH4sIIHHIIIH32sHh", 86, codec, 0, 0, 0, b"appl", 0, 0,
                              width, height, 72 << 16, 72 << 16, len(encoded), 1, b"", 24, -1)
    path.write_bytes(struct.pack(">I4s", 8 + len(description), b"idsc") + description +
                     struct.pack(">I4s", 8 + len(encoded), b"idat") + encoded)


def check_imports(image_load, folder):
    source = folder / "source.miff"
    run("convert", "-size", "48x32", "gradient:orange-navy", "(", "-size", "48x32",
        "pattern:checkerboard", ")", "-compose", "multiply", "-composite", "-depth", "8",
        source)
    expected = subprocess.run(["convert", str(source), "-depth", "8", "rgb:-"], check=True,
                              capture_output=True).stdout
    for name in ("pic.png", "pic.tif", "pic.pct", "pic.psd", "pic.tiff"):
        run("convert", source, folder / name)
        out = folder / (name + ".out.png")
        run(image_load, folder / name, out)
        width, height, colour_type, rgb = read_png(out)
        assert (width, height, colour_type) == (48, 32, 2), (name, width, height, colour_type)
        assert rgb == expected, f"{name}: pixels differ from ImageMagick's"
    # QuickTime images wrapping a PNG and a JPEG, alone in their folder so
    # that no other extension can stand in for them.
    alone = folder / "alone"
    alone.mkdir()
    run("convert", source, folder / "pic.jpg")
    jpeg_pixels = subprocess.run(["convert", str(folder / "pic.jpg"), "-depth", "8", "rgb:-"],
                                 check=True, capture_output=True).stdout
    for name, encoded, codec, want in (("png.qtif", "pic.png", b"png ", expected),
                                       ("jpeg.qtif", "pic.jpg", b"jpeg", jpeg_pixels)):
        write_qtif(alone / name, (folder / encoded).read_bytes(), codec, 48, 32)
        run(image_load, alone / name, folder / (name + ".out.png"))
        width, height, _, rgb = read_png(folder / (name + ".out.png"))
        assert (width, height) == (48, 32), (name, width, height)
        diff = max(abs(a - b) for a, b in zip(rgb, want))
        assert len(rgb) == len(want) and diff <= 2, f"{name}: pixels differ by up to {diff}"
    # A name without its extension: the first extension tried is found.
    run(image_load, folder / "pic", folder / "bare.png")
    assert read_png(folder / "bare.png")[3] == expected
    # One page of ours loads as the rendered picture.
    run(image_load, folder / "render.pdf", folder / "pdf.png")
    run(image_load, folder / "render.tif", folder / "tif.png")
    assert read_png(folder / "pdf.png") == read_png(folder / "tif.png")
    missing = subprocess.run([str(image_load), str(folder / "none"), str(folder / "x.png")],
                             capture_output=True)
    assert missing.returncode == 1 and not (folder / "x.png").exists()


def write_line_pdf(path, size=(20, 10), line=b"0 0 0 RG 0.5 w 0 5 m 20 5 l S"):
    """A page of `size` points with one drawing (by default a black line 0.5
    point wide across the middle of a 20 x 10 point page)."""
    content = line
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>",
               b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %d %d] /Contents 4 0 R >>" % size,
               b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream"]
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % offset for offset in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    path.write_bytes(bytes(out))


def check_pdf_vectors(image_load, folder):
    pdf = folder / "line.pdf"
    write_line_pdf(pdf)
    out = folder / "line4.png"
    run(image_load, pdf, out, 4)
    width, height, colour_type, rgb = read_png(out)
    assert (width, height, colour_type) == (80, 40, 2), (width, height, colour_type)
    for x in (1, 40, 78):
        column = [rgb[(y * width + x) * 3] for y in range(height)]
        dark = [y for y, v in enumerate(column) if v != 255]
        assert dark == [19, 20] and all(column[y] == 0 for y in dark), (x, column)


def main():
    render_tree, image_load = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as name:
        folder = Path(name)
        check_rendered_files(render_tree, folder)
        check_imports(image_load, folder)
        check_pdf_vectors(image_load, folder)
    print("image files check passed")


if __name__ == "__main__":
    main()
