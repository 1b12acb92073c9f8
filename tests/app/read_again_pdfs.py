# Writes the two PDFs of the read-again checks into WORK: small.pdf, a
# page of two rectangles, and slow.pdf, a page that draws a form of 1,000
# short strokes REPEATS times (about 4 s of decoding for 1,000).
# usage: python3 read_again_pdfs.py WORK REPEATS
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pdf_page  # noqa: E402

work, repeats = sys.argv[1], int(sys.argv[2])
with open(work + "/small.pdf", "wb") as out:
    out.write(pdf_page.page(200, 100, b"0 0.6 0.3 rg 0 0 200 100 re f 1 0 0 rg 20 20 80 60 re f"))
form = b"0.2 w\n" + b"".join(
    b"%d %d m %d %d l S\n" % (k % 190, (k // 190) % 90, k % 190 + 9, (k // 190) % 90 + 7)
    for k in range(1000))
with open(work + "/slow.pdf", "wb") as out:
    out.write(pdf_page.page(200, 100, b"/F Do\n" * repeats, form))
