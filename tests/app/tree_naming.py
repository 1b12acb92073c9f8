"""Writes copies of the Gallery's movie tree, each naming an input of its own.

usage: python3 tree_naming.py EXAMPLES_FOLDER TREE=INPUT_NAME...

The tree "Movie of ripples, twirled.kovr" names its movie "Ripples
movie.mov" once, as a Pascal string in a field of 18 bytes; each copy,
written to the path TREE, names INPUT_NAME (at most 17 bytes) there
instead: a tree whose input is any file a check makes beside it.
"""
import sys

FIELD = 18


def main():
    examples, pairs = sys.argv[1], sys.argv[2:]
    tree = open(examples + "/Gallery/Movie of ripples, twirled.kovr", "rb").read()
    movie = b"\x11Ripples movie.mov"
    if tree.count(movie) != 1:
        sys.exit("the movie tree does not name its movie once")
    for pair in pairs:
        path, name = pair.rsplit("=", 1)
        name = name.encode()
        if len(name) >= FIELD:
            sys.exit("the input name %r is too long for the tree" % name)
        field = bytes([len(name)]) + name + b"\0" * (FIELD - 1 - len(name))
        open(path, "wb").write(tree.replace(movie, field))


if __name__ == "__main__":
    main()
