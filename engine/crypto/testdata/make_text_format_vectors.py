#!/usr/bin/env python3
"""Writes text_format_vectors.txt: random byte strings with their Base64 and
UU encodings made by python's own base64 and binascii modules.

Each line: hex bytes, Base64 text, UU lines (backtick for zero) joined by
"|"; "-" stands for an empty field."""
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
