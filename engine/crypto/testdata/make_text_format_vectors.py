#!/usr/bin/env python3
"""Writes text_format_vectors.txt: random byte strings with their Base64 and
UU encodings made by python's own base64 and binascii modules.

Each line: hex bytes, Base64 text, UU lines (backtick for zero) joined by
"|"; "-" stands for an empty field.

Also writes uu_blank_vectors.txt: byte strings rich in zero bytes with their
classic UU text, where a blank stands for zero (binascii's default). Each
line: hex bytes, then the UU text (lines and line breaks) in hex; "-" for
empty."""
import base64
import binascii
import os
import random

random.seed(2045)
here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, "text_format_vectors.txt"), "w") as out:
    for length in (0, 1, 2, 3, 4, 44, 45, 46, 90, 91, 200):
        data = bytes(random.randrange(256) for _ in range(length))
        b64 = base64.b64encode(data).decode()
        uu = "|".join(
            binascii.b2a_uu(data[i:i + 45], backtick=True).decode().rstrip("\n")
            for i in range(0, len(data), 45))
        out.write(" ".join(field or "-" for field in (data.hex(), b64, uu)) + "\n")

# Zero bytes at the start, the middle and the end of lines, so that blanks
# stand as length characters, inside groups and at the end of lines.
blank_random = random.Random(1980)
with open(os.path.join(here, "uu_blank_vectors.txt"), "w") as out:
    for length in (0, 1, 2, 3, 4, 5, 44, 45, 46, 90, 100):
        for zeros in (1.0, 0.7):
            data = bytes(0 if blank_random.random() < zeros else blank_random.randrange(1, 256)
                         for _ in range(length))
            uu = "".join(binascii.b2a_uu(data[i:i + 45]).decode()
                         for i in range(0, max(len(data), 1), 45))
            out.write(" ".join(field.hex() or "-" for field in (data, uu.encode())) + "\n")
