"""Captcha images: a small PNG per captcha. The answer is kept by the service
(and shown by the control interface); the picture itself is only noise."""

import os
import secrets
import struct
import zlib

ALPHABET = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789"
MAX_WIDTH, MAX_HEIGHT = 400, 200


def answer():
    return "".join(secrets.choice(ALPHABET) for _ in range(6))


def _chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png(width, height):
    """An 8-bit greyscale PNG of the given size (clamped to 1..400 x 1..200)."""
    width = max(1, min(MAX_WIDTH, width))
    height = max(1, min(MAX_HEIGHT, height))
    noise = os.urandom(width * height)
    rows = b"".join(b"\x00" + bytes(128 + (b & 0x7F) for b in noise[y * width:(y + 1) * width])
                    for y in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", header)
            + _chunk(b"IDAT", zlib.compress(rows)) + _chunk(b"IEND", b""))
