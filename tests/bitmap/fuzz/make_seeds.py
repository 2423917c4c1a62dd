#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz corpora: small valid files of every variant the readers
handle. Run from this folder; former crash inputs live beside the seeds and are kept."""
import os
import struct
import zlib


def put(folder, name, data):
    os.makedirs(os.path.join("corpus", folder), exist_ok=True)
    with open(os.path.join("corpus", folder, name), "wb") as f:
        f.write(data)


# BMP --------------------------------------------------------------------------------------------
def bmp(width, height, bpp, rows, palette=b"", compression=0, dib_size=40, masks=b""):
    stride = (bpp * width + 31) // 32 * 4
    pixels = b"".join(r.ljust(stride, b"\0") for r in rows)
    dib = struct.pack("<IiiHHIIiiII", dib_size, width, height, 1, bpp, compression, len(pixels), 0, 0,
                      len(palette) // 4, 0)
    if dib_size > 40:
        dib += masks.ljust(dib_size - 40, b"\0")
        masks = b""
    offset = 14 + len(dib) + len(masks) + len(palette)
    head = b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset)
    return head + dib + masks + palette + pixels


pal4 = bytes([0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0])
bmps = {
    "rgb24_bottom_up.bmp": bmp(3, 2, 24, [bytes(range(9)), bytes(range(9, 18))]),
    "rgb32_top_down.bmp": bmp(2, -2, 32, [bytes(range(8)), bytes(range(8, 16))]),
    "pal8.bmp": bmp(3, 2, 8, [b"\0\1\2", b"\3\2\1"], pal4),
    "pal4.bmp": bmp(5, 1, 4, [b"\x01\x23\x30"], pal4[:12]),
    "pal2.bmp": bmp(5, 1, 2, [b"\x1b\x40"], pal4),
    "pal1.bmp": bmp(9, 2, 1, [b"\xa5\x80", b"\x5a\x00"], pal4[:8]),
    "rgb555.bmp": bmp(2, 1, 16, [b"\xff\x7f\x1f\x00"]),
    "rgb565_bitfields.bmp": bmp(2, 1, 16, [b"\xff\xff\xe0\x07"], compression=3,
                                masks=struct.pack("<III", 0xF800, 0x7E0, 0x1F)),
    "rgb32_v4_bitfields.bmp": bmp(1, 1, 32, [b"\1\2\3\4"], compression=3, dib_size=108,
                                  masks=struct.pack("<III", 0xFF0000, 0xFF00, 0xFF)),
    "rle8.bmp": bmp(2, 1, 8, [b"\0\0"], pal4, compression=1),
}
for name, data in bmps.items():
    put("bmp", name, data)
    put("load", name, data)


# TGA --------------------------------------------------------------------------------------------
def tga(image_type, width, height, bpp, descriptor, body, cmap=b"", cmap_len=0, cmap_depth=0):
    head = struct.pack("<BBBHHBHHHHBB", 0, 1 if cmap_len else 0, image_type, 0, cmap_len, cmap_depth, 0, 0, width,
                       height, bpp, descriptor)
    return head + cmap + body + b"\0" * 8 + b"TRUEVISION-XFILE.\0"


tgas = {
    "rgb24_raw.tga": tga(2, 2, 2, 24, 0, bytes(range(12))),
    "rgba32_rle_top.tga": tga(10, 3, 2, 32, 0x28, b"\x82\1\2\3\4" + b"\x02" + bytes(range(12))),
    "rgb16_raw.tga": tga(2, 2, 1, 16, 0, b"\xff\x7f\x1f\x00"),
    "gray_raw.tga": tga(3, 2, 2, 8, 0x20, b"\0\x40\x80\xff"),
    "gray_rle.tga": tga(11, 4, 1, 8, 0, b"\x81\x10\x01\x20\x30"),
    "indexed24.tga": tga(1, 2, 1, 8, 0, b"\0\1", bytes([255, 0, 0, 0, 255, 0]), 2, 24),
    "indexed32_rle_right_left.tga": tga(9, 3, 1, 8, 0x10, b"\x82\1", bytes([1, 2, 3, 4, 5, 6, 7, 8]), 2, 32),
}
for name, data in tgas.items():
    put("tga", name, data)
    put("load", name, data)

# RAW --------------------------------------------------------------------------------------------
put("raw", "rgba_3x2.raw", struct.pack("<IIQ", 3, 2, 0) + bytes(range(24)))
put("raw", "empty_0x0.raw", struct.pack("<IIQ", 0, 0, 0))


# PNG --------------------------------------------------------------------------------------------
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png(width, height, color_type, depth, rows, plte=b""):
    raw = b"".join(b"\0" + r for r in rows)
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, color_type, 0, 0, 0))
    if plte:
        out += chunk(b"PLTE", plte)
    return out + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")


put("load", "rgba8.png", png(2, 2, 6, 8, [bytes(range(8)), bytes(range(8, 16))]))
put("load", "gray16.png", png(2, 1, 0, 16, [b"\x12\x34\xff\xff"]))
put("load", "palette.png", png(3, 1, 3, 8, [b"\0\1\2"], bytes([255, 0, 0, 0, 255, 0, 0, 0, 255])))


# TIFF -------------------------------------------------------------------------------------------
def tiff(width, height, samples, pixels, extra=None, photometric=2):
    entries = [(256, 3, 1, width), (257, 3, 1, height), (258, 3, 1, 8), (259, 3, 1, 1), (262, 3, 1, photometric),
               (273, 4, 1, 0), (277, 3, 1, samples), (278, 3, 1, height), (279, 4, 1, len(pixels))]
    if extra is not None:
        entries.append((338, 3, 1, extra))
    ifd_offset = 8
    data_offset = ifd_offset + 2 + 12 * len(entries) + 4
    entries = [(t, k, n, data_offset if t == 273 else v) for t, k, n, v in entries]
    ifd = struct.pack("<H", len(entries))
    for t, k, n, v in entries:
        ifd += struct.pack("<HHI", t, k, n) + (struct.pack("<HH", v, 0) if k == 3 else struct.pack("<I", v))
    return b"II*\0" + struct.pack("<I", ifd_offset) + ifd + b"\0\0\0\0" + pixels


put("load", "rgb.tif", tiff(2, 1, 3, bytes([255, 0, 0, 0, 255, 0])))
put("load", "rgba_unassociated.tif", tiff(2, 1, 4, bytes([255, 0, 0, 128, 0, 0, 255, 0]), extra=2))
put("load", "gray_alpha.tif", tiff(1, 1, 2, bytes([200, 100]), extra=1, photometric=1))
