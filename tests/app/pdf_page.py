"""A one-page PDF, written field by field, for the checks that feed the
browser pages of their own (a page drawn fast, a page that takes the
picture decoder long).

usage (from python): pdf_page.page(WIDTH, HEIGHT, CONTENT[, FORM]) gives the
bytes of a PDF whose page of WIDTH x HEIGHT points draws CONTENT, which may
draw FORM (a form of the page's size, named /F) with "/F Do".
"""


def page(width, height, content, form=b""):
    box = b"[0 0 %d %d]" % (width, height)
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox " + box + b" /Contents 4 0 R" +
        (b" /Resources << /XObject << /F 5 0 R >> >>" if form else b"") + b" >>",
        b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream",
    ]
    if form:
        objects.append(b"<< /Type /XObject /Subtype /Form /BBox " + box +
                       b" /Length %d >>\nstream\n" % len(form) + form + b"\nendstream")
    out = b"%PDF-1.4\n"
    offsets = []
    for k, body in enumerate(objects):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % (k + 1) + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % at for at in offsets)
    return out + b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (
        len(objects) + 1, xref)
