#!/usr/bin/env python3
"""An independent reader and writer of .DMFZ files: the compressed-buffer container written
here from its layout (zlib's CRC-32 for the check byte), the LZMS blocks coded by wimlib's own
compressor and decompressor (libwim.so.15 through ctypes).

  dmfz_codec.py decode <file.dmfz> <out.dmf>    exit 0 when the container and every block decode
  dmfz_codec.py encode <file.dmf> <out.dmfz>    LZMS blocks of 1 MiB, stored where they do not shrink
"""
import ctypes
import struct
import sys
import zlib

MAGIC = b"\x0a\x51\xe5\xc0\x18\x00"
LZMS = 3  # wimlib's compression type
BLOCK = 1 << 20

_lib = None


def wimlib():
    global _lib
    if _lib is None:
        _lib = ctypes.CDLL("libwim.so.15")
        _lib.wimlib_create_decompressor.argtypes = [ctypes.c_int, ctypes.c_size_t, ctypes.POINTER(ctypes.c_void_p)]
        _lib.wimlib_decompress.argtypes = [ctypes.c_void_p, ctypes.c_size_t, ctypes.c_void_p, ctypes.c_size_t,
                                           ctypes.c_void_p]
        _lib.wimlib_free_decompressor.argtypes = [ctypes.c_void_p]
        _lib.wimlib_create_compressor.argtypes = [ctypes.c_int, ctypes.c_size_t, ctypes.c_uint,
                                                  ctypes.POINTER(ctypes.c_void_p)]
        _lib.wimlib_compress.argtypes = [ctypes.c_void_p, ctypes.c_size_t, ctypes.c_void_p, ctypes.c_size_t,
                                         ctypes.c_void_p]
        _lib.wimlib_compress.restype = ctypes.c_size_t
        _lib.wimlib_free_compressor.argtypes = [ctypes.c_void_p]
    return _lib


def check_byte(header):
    return zlib.crc32(header[7:24], zlib.crc32(header[:6])) & 0xFF


def header(total, block):
    h = bytearray(MAGIC + b"\0\x05" + struct.pack("<QQ", total, block))
    h[6] = check_byte(h)
    return bytes(h)


class Damaged(ValueError):
    pass


def blocks(data):
    """(offset of the length field, compressed length, uncompressed length) of every block."""
    if len(data) < 24 or data[:6] != MAGIC or data[6] != check_byte(data[:24]) or data[7] != 5:
        raise Damaged("header")
    total, block = struct.unpack_from("<QQ", data, 8)
    if total == 0 or block == 0 or block > total:
        raise Damaged("sizes in the header")
    out, at, done = [], 24, 0
    while done < total:
        n = min(block, total - done)
        if at + 4 > len(data):
            raise Damaged("truncated at a block length")
        c = struct.unpack_from("<I", data, at)[0]
        if c == 0 or c > n or at + 4 + c > len(data):
            raise Damaged("block length %d for %d bytes" % (c, n))
        out.append((at, c, n))
        at += 4 + c
        done += n
    if at != len(data):
        raise Damaged("%d bytes after the last block" % (len(data) - at))
    return out


def decode(data):
    lib = wimlib()
    parts = blocks(data)
    block = struct.unpack_from("<Q", data, 16)[0]
    d = ctypes.c_void_p()
    if lib.wimlib_create_decompressor(LZMS, block, ctypes.byref(d)) != 0:
        raise MemoryError("no decompressor")
    try:
        out = bytearray()
        for at, c, n in parts:
            payload = data[at + 4:at + 4 + c]
            if c == n:
                out += payload
                continue
            buf = ctypes.create_string_buffer(n)
            if lib.wimlib_decompress(payload, c, buf, n, d) != 0:
                raise Damaged("LZMS block at %d does not decode" % at)
            out += buf.raw
        return bytes(out)
    finally:
        lib.wimlib_free_decompressor(d)


def encode(plain):
    lib = wimlib()
    block = min(BLOCK, len(plain))
    c = ctypes.c_void_p()
    if lib.wimlib_create_compressor(LZMS, block, 50, ctypes.byref(c)) != 0:
        raise MemoryError("no compressor")
    try:
        out = bytearray(header(len(plain), block))
        for at in range(0, len(plain), block):
            part = plain[at:at + block]
            buf = ctypes.create_string_buffer(len(part))
            n = lib.wimlib_compress(part, len(part), buf, len(part) - 1, c) if len(part) > 1 else 0
            out += struct.pack("<I", n or len(part)) + (buf.raw[:n] if n else part)
        return bytes(out)
    finally:
        lib.wimlib_free_compressor(c)


def main(argv):
    if len(argv) != 4 or argv[1] not in ("decode", "encode"):
        sys.stderr.write(__doc__)
        return 2
    data = open(argv[2], "rb").read()
    try:
        result = decode(data) if argv[1] == "decode" else encode(data)
    except Damaged as e:
        print("damaged: %s" % e)
        return 1
    open(argv[3], "wb").write(result)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
