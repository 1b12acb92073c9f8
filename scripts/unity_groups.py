#!/usr/bin/env python3
"""Groups a library's sources into unity batches that compile as they do alone.

Usage: unity_groups.py ROOT BATCH FILE...
Prints one line per file: the batch number, a space, the file.

In a unity batch the files are one translation unit, so what a file keeps to
itself (an anonymous namespace, a static, a macro, a using-directive) is seen
by the files after it. Most clashes are compile errors, but a file-local
function can also silently win the overload resolution of a call in another
file, or in a header that file includes. Two files share a batch only when
neither file's local names occur anywhere in the other file or in the
project headers the other file includes; a file with a using-directive at
namespace scope is the last of its batch.
"""
import os
import re
import sys
from dataclasses import dataclass

KEYWORDS = set("""
alignas alignof and asm auto bool break case catch char char8_t char16_t char32_t
class concept const consteval constexpr constinit const_cast continue co_await
co_return co_yield decltype default delete do double dynamic_cast else enum
explicit export extern false float for friend goto if inline int long mutable
namespace new noexcept not nullptr operator or private protected public register
reinterpret_cast requires return short signed sizeof static static_assert
static_cast struct switch template this thread_local throw true try typedef
typeid typename union unsigned using virtual void volatile wchar_t while
int8_t int16_t int32_t int64_t uint8_t uint16_t uint32_t uint64_t size_t std
""".split())

TOKEN = re.compile(r"[A-Za-z_]\w*|::|[{}()\[\];=,<>]|\S")
IDENT = re.compile(r"[A-Za-z_]\w*")


def strip_comments_and_literals(text):
    """The text with comments, string and character literals blanked."""
    pattern = re.compile(
        r'//[^\n]*|/\*.*?\*/|R"(?P<d>[^(]*)\(.*?\)(?P=d)"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'',
        re.S)
    return pattern.sub(lambda m: " " + "\n" * m.group(0).count("\n"), text)


def code_lines(text):
    """Preprocessor lines and the rest of the code, apart."""
    directives, code = [], []
    for line in text.split("\n"):
        (directives if line.lstrip().startswith("#") else code).append(line)
    return directives, "\n".join(code)


def local_names(code, directives, header_names):
    """Names a source file declares for itself at namespace scope, the
    names its using-declarations bring there, and whether it has a
    using-directive there (which changes every later lookup).
    header_names: every name the project's headers use."""
    names = set()
    usings = {}  # name -> what a using-declaration names
    directive = False
    for d in directives:
        m = re.match(r"\s*#\s*define\s+(\w+)", d)
        if m:
            names.add(m.group(1))
    tokens = TOKEN.findall(code)
    scopes = []  # 'ns', 'anon', 'enum' or 'other'
    parens = 0
    statement = []  # tokens of the namespace-scope statement being read
    for i, tok in enumerate(tokens):
        at_namespace_level = all(s in ("ns", "anon") for s in scopes)
        internal = "anon" in scopes
        nxt = tokens[i + 1] if i + 1 < len(tokens) else ""
        if tok == "{":
            if "namespace" in statement and "=" not in statement:
                scopes.append("anon" if statement[-1] == "namespace" else "ns")
            elif statement == ["extern"]:  # extern "C" { ... }
                scopes.append("ns")
            elif at_namespace_level and "enum" in statement and "class" not in statement \
                    and "struct" not in statement[statement.index("enum"):]:
                scopes.append("enum" if internal or statement[:1] == ["static"] else "other")
            else:
                scopes.append("other")
            statement = []
            continue
        if tok == "}":
            if scopes:
                scopes.pop()
            statement = []
            continue
        if tok in "()":
            parens += 1 if tok == "(" else -1
        if scopes and scopes[-1] == "enum" and parens == 0 and IDENT.fullmatch(tok) \
                and nxt in (",", "=", "}"):
            names.add(tok)
            continue
        if not at_namespace_level:
            continue
        if tok == ";":
            statement = []
            continue
        statement.append(tok)
        if statement[:2] == ["using", "namespace"]:
            directive = True
        if not IDENT.fullmatch(tok) or tok in KEYWORDS or parens > 0:
            continue
        if statement[0] == "using" and nxt == ";":  # using a::b; reaches later files
            usings[tok] = "".join(statement[1:])
            continue
        prev = statement[-2] if len(statement) >= 2 else ""
        if prev == "::":
            continue
        declared = nxt in ("(", "=", ";", "[", "{", ",") or \
            prev in ("struct", "class", "enum", "union", "using", "concept")
        if not declared:
            continue
        # Internal linkage (an anonymous namespace, static, a constant at
        # namespace scope), or a name no header declares: either is the
        # file's own.
        if internal or "static" in statement or statement[0] == "const" \
                or "constexpr" in statement or tok not in header_names:
            names.add(tok)
    return names, usings, directive


def project_headers(path, root, seen):
    """The project headers a file includes, directly or through others."""
    try:
        text = open(path, encoding="utf-8", errors="replace").read()
    except OSError:
        return
    for inc in re.findall(r'^\s*#\s*include\s+"([^"]+)"', text, re.M):
        header = os.path.join(root, inc)
        if header not in seen and os.path.exists(header):
            seen.add(header)
            project_headers(header, root, seen)


def identifiers(path):
    text = open(path, encoding="utf-8", errors="replace").read()
    return set(IDENT.findall(strip_comments_and_literals(text)))


def all_header_names(root):
    names = set()
    for folder, dirs, found in os.walk(root):
        dirs[:] = [d for d in dirs if not d.startswith((".", "build"))]
        for f in found:
            if f.endswith(".h"):
                names |= identifiers(os.path.join(folder, f))
    return names


@dataclass
class Source:
    path: str
    names: set  # what the file keeps to itself
    usings: dict  # name -> what the file's using-declaration of it names
    directive: bool  # a using-directive at namespace scope
    own: set  # every identifier of the file
    seen: set  # those and every identifier of the project headers it includes

    def leaks_into(self, other):
        """Whether what this file keeps to itself could change the other. A
        name a using-declaration brings in clashes only with the other's own
        use of that name for something else (the header that declares it is
        in its namespace, where the name means the same)."""
        return bool(self.names & other.seen) or any(
            n in other.own and other.usings.get(n) != target for n, target in self.usings.items())


def main():
    root, batch, files = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
    header_names = all_header_names(root)
    header_idents = {}
    info = []
    for f in files:
        text = strip_comments_and_literals(open(f, encoding="utf-8", errors="replace").read())
        directives, code = code_lines(text)
        headers = set()
        project_headers(f, root, headers)
        own = set(IDENT.findall(text))
        seen = set(own)
        for h in headers:
            if h not in header_idents:
                header_idents[h] = identifiers(h)
            seen |= header_idents[h]
        names, usings, directive = local_names(code, directives, header_names)
        info.append(Source(f, names, usings, directive, own, seen))

    # Greedy: each file joins the first open batch it does not clash with.
    # A file with a using-directive ends its batch.
    groups, open_groups = [], []
    for source in info:
        for g in open_groups:
            if not any(source.leaks_into(o) or o.leaks_into(source) for o in g):
                break
        else:
            g = []
            groups.append(g)
            open_groups.append(g)
        g.append(source)
        if source.directive or len(g) >= batch:
            open_groups.remove(g)
    for n, g in enumerate(groups):
        for source in g:
            print(n, source.path)


if __name__ == "__main__":
    main()
